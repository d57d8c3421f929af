// SPDX-License-Identifier: MIT
#pragma once
// Reads a station's record back: for `brelmox record`, and for `station --once`, which leaves
// alone the units that an earlier line says were updated.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace brelmox::cli {

// Every line of the record at `path`, in its order. Throws CliError(kExitFailure) naming the
// file when it cannot be read or is not a record; a missing file is an empty record when
// `mayBeMissing` (a record that is yet to be made), refused otherwise.
std::vector<nlohmann::json> ReadRecord(const std::string& path, bool mayBeMissing);

// A record line's text field; "" when it is missing, null or not a text.
std::string TextField(const nlohmann::json& line, const char* field);

}  // namespace brelmox::cli
