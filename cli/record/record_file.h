// SPDX-License-Identifier: MIT
#pragma once
// The station's record: a file that lines are only ever appended to, each pushed to the disk
// before Append returns, so a crash or a power cut loses no line that was written. The file is
// checked when the record is made (an existing file is appended to only when it is empty or
// already a record) and made at the first line, its folder then pushed to the disk too.

#include <optional>
#include <string>

#include "cli/files/output_path.h"

namespace brelmox::cli {

class RecordFile {
 public:
  // Throws CliError(kExitFailure) saying why when `path` may not be written: it is the image,
  // an existing file that is not a record, not a regular file, or in a missing folder.
  RecordFile(const std::string& path, const std::string& image);

  // Appends `line` and a line break, whole, and pushes them to the disk. Returns why it could
  // not, in plain words.
  std::optional<std::string> Append(const std::string& line);

  const std::string& Path() const { return output_.Path(); }

 private:
  const CheckedOutput output_;
  OutputFile file_;
  bool opened_ = false;
};

}  // namespace brelmox::cli
