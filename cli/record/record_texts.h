// SPDX-License-Identifier: MIT
#pragma once
// The texts a line's people give the station's record (an operator's name, a lot, a scanned
// label, a slot's name): short, one line, no control characters, so that the record, the
// screen and a spreadsheet show each as it was typed.

#include <cstddef>
#include <optional>
#include <string>

namespace brelmox::cli {

inline constexpr std::size_t kRecordTextMost = 64;  // characters

// Why `text` may not go into the record, in plain words; nullopt when it may.
std::optional<std::string> WhyNotRecordText(const std::string& text,
                                            std::size_t most = kRecordTextMost);

// Throws CliError(kExitUsage, bad-value) "OPTION: ..." when `text` may not go into the record.
void RequireRecordText(const std::string& option, const std::string& text,
                       std::size_t most = kRecordTextMost);

}  // namespace brelmox::cli
