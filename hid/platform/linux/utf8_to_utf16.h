// SPDX-License-Identifier: MIT
#pragma once
// UTF-8 to UTF-16 for the device strings that sysfs holds. Malformed input never fails: each
// byte that does not start a well-formed sequence becomes U+FFFD.

#include <string>
#include <string_view>

namespace brelmox {

std::u16string Utf8ToUtf16(std::string_view text);

// Cuts `text` to at most `maxUnits` code units without splitting a surrogate pair.
void TruncateUtf16(std::u16string& text, std::size_t maxUnits);

}  // namespace brelmox
