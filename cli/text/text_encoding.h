// SPDX-License-Identifier: MIT
#pragma once
// Device strings arrive as UTF-16; the tool prints UTF-8 (terminals and JSON want it).

#include <string>

namespace brelmox::cli {

// Converts UTF-16 to UTF-8; a lone surrogate becomes U+FFFD. Stops at the first NUL, as the
// device's fixed-size string buffers are NUL-filled.
std::string Utf16ToUtf8(const std::u16string& text);

}  // namespace brelmox::cli
