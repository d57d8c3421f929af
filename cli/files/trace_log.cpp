// SPDX-License-Identifier: MIT
#include "cli/files/trace_log.h"

namespace brelmox::cli {

// Writes device reports to the trace file as lines, opening it on the first report; after a failed
// open or write, later reports are dropped without an error to the caller.
TraceLog::TraceLog(const std::string& path, bool force, const std::string& image)
    : output_(path, {.what = "the trace", .force = force}, {{"the image", image}}) {}

void TraceLog::OnReport(Direction direction, std::span<const std::uint8_t> report,
                        std::chrono::steady_clock::time_point when) {
  std::lock_guard lock(mutex_);
  if (!tried_) {
    tried_ = true;
    writing_ = !output_.Open(file_);
  }
  // Write returns a reason when it fails, so a true value here means the line was not written.
  if (writing_ && file_.Write(trace_.Line(direction, report, when))) {
    writing_ = false;
    file_.Close();
  }
}

}  // namespace brelmox::cli
