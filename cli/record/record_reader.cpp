// SPDX-License-Identifier: MIT
#include "cli/record/record_reader.h"

#include <fstream>

#include "cli/files/input_file.h"
#include "cli/record/station_record.h"
#include "cli/text/cli_error.h"
#include "image/file_name.h"

namespace brelmox::cli {

// Loads a whole record into memory and picks text fields out of its lines. ReadRecord asks
// WhyUnreadable first, so that a missing file can be told from other failures, and then leaves
// parsing and field checks to RecordLinesOf.
std::vector<nlohmann::json> ReadRecord(const std::string& path, bool mayBeMissing) {
  const Unreadable unreadable = WhyUnreadable(path);
  if (unreadable.code) {
    if (mayBeMissing && unreadable.code->text == error_code::kNoSuchFile.text) return {};
    throw CliError(kExitFailure, *unreadable.code, path + ": " + unreadable.text);
  }
  std::ifstream in(PathOfFileName(path), std::ios::binary);
  std::optional<std::vector<nlohmann::json>> lines = RecordLinesOf(in);
  // A file with no lines parses to an empty vector, which passes under the same flag as a missing
  // file.
  if (!lines || (lines->empty() && !mayBeMissing)) {
    throw CliError(kExitFailure,
                   path +
                       ": not a station's record (one JSON line per unit, as `station "
                       "--record` writes)");
  }
  return std::move(*lines);
}

std::string TextField(const nlohmann::json& line, const char* field) {
  // A key that is absent gives end(), which must be ruled out before the value is touched.
  const auto value = line.find(field);
  return value != line.end() && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace brelmox::cli
