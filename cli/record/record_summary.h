// SPDX-License-Identifier: MIT
#pragma once
// What a station's record says, for the people at the line: how many units, by outcome, per
// operator and lot, and each failure with its reason.

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace brelmox::cli {

// `file` names the record in the first line.
void WriteRecordSummary(const std::string& file, const std::vector<nlohmann::json>& record,
                        std::ostream& out);

}  // namespace brelmox::cli
