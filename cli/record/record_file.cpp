// SPDX-License-Identifier: MIT
#include "cli/record/record_file.h"

#include "cli/record/station_record.h"

namespace brelmox::cli {

RecordFile::RecordFile(const std::string& path, const std::string& image)
    : output_(path,
              {.what = "the record", .mode = OutputFile::Mode::kAppend, .isOwn = IsStationRecord},
              {{"the image", image}}) {}

std::optional<std::string> RecordFile::Append(const std::string& line) {
  if (!opened_) {
    if (std::optional<std::string> why = output_.Open(file_)) return why;
    opened_ = true;
  }
  // One write in append mode: the line lands whole at the end, even if another program appends.
  if (std::optional<std::string> why = file_.Write(line + '\n')) return why;
  return file_.Sync();
}

}  // namespace brelmox::cli
