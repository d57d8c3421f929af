// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/record/record_file.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

RecordFile::RecordFile(const std::string& path)
    : path_(path), fd_(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666)) {
  if (fd_ < 0) {
    throw CliError(kExitFailure, path + ": cannot write the record (" + std::strerror(errno) + ")");
  }
}

RecordFile::~RecordFile() {
  close(fd_);
}

std::optional<std::string> RecordFile::Append(const std::string& line) {
  const std::string text = line + '\n';
  // One write with O_APPEND: the line lands whole at the end, even if another program appends.
  const ssize_t written = write(fd_, text.data(), text.size());
  if (written < 0) return std::strerror(errno);
  if (static_cast<std::size_t>(written) != text.size()) return "the disk took only part of a line";
  if (fsync(fd_) != 0 && errno != EINVAL) return std::strerror(errno);
  return std::nullopt;
}

}  // namespace brelmox::cli
