// SPDX-License-Identifier: MIT
#pragma once
// Why a file named as an input (an image, a payload) cannot be read, in plain words: the
// commands refuse it with this text before reading anything.

#include <optional>
#include <string>

#include "cli/text/json_codes.h"

namespace brelmox::cli {

struct Unreadable {
  std::optional<ErrorCode> code;  // none when the file can be read
  std::string text;               // "no such file", "a loop of symbolic links", "not a file", ...
};

// Nothing wrong when the file is a regular file that opens for reading.
Unreadable WhyUnreadable(const std::string& file);

}  // namespace brelmox::cli
