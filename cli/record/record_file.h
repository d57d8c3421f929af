// SPDX-License-Identifier: MIT
#pragma once
// The station's record: a file that lines are only ever appended to, each pushed to the disk
// before Append returns, so a crash or a power cut loses no line that was written. The system's
// calls differ (record_file_posix.cpp, record_file_windows.cpp).

#include <optional>
#include <string>

namespace brelmox::cli {

class RecordFile {
 public:
  // Opens `path` for appending, making it when it is missing. Throws CliError(kExitFailure)
  // saying why when it cannot.
  explicit RecordFile(const std::string& path);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Appends `line` and a line break, whole, and pushes them to the disk. Returns why it could
  // not, in plain words.
  std::optional<std::string> Append(const std::string& line);

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace brelmox::cli
