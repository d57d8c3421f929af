// SPDX-License-Identifier: MIT
#include "cli/files/trace_log.h"

#include <cerrno>
#include <cstring>

#include "cli/text/cli_error.h"
#include "image/file_name.h"

namespace brelmox::cli {

TraceLog::TraceLog(const std::string& path) : file_(PathOfFileName(path), std::ios::trunc) {
  if (!file_) {
    throw CliError(kExitFailure, path + ": cannot write the trace (" + std::strerror(errno) + ")");
  }
}

void TraceLog::OnReport(Direction direction, std::span<const std::uint8_t> report,
                        std::chrono::steady_clock::time_point when) {
  std::lock_guard lock(mutex_);
  file_ << trace_.Line(direction, report, when);
}

}  // namespace brelmox::cli
