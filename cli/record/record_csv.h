// SPDX-License-Identifier: MIT
#pragma once
// A station's record as CSV (RFC 4180) for a spreadsheet or a line's tracking system: one row
// per line under a header row, the fields in the record's order, a missing or null field empty.
// A text that a spreadsheet would take for a formula (it begins with = + - @, a tab or a carriage
// return) gets a leading apostrophe, so that a device's strings or a typed label cannot run as
// one.

#include <nlohmann/json.hpp>
#include <ostream>
#include <vector>

namespace brelmox::cli {

void WriteRecordCsv(const std::vector<nlohmann::json>& record, std::ostream& out);

}  // namespace brelmox::cli
