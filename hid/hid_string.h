// SPDX-License-Identifier: MIT
#pragma once
// Turns a HID string as the device reports it (UTF-16) into the link's 8-bit, upper-cased text.

#include <cstddef>
#include <string>
#include <string_view>

#include "hid/platform/hid_platform.h"

namespace brelmox {

// Converts to 8-bit text in the Latin-1 code page: code points below 0x100 stay as they are,
// every other character (a surrogate pair counts as one) becomes '?'. The text ends at the
// first NUL or after kHidStringMaxUnits code units. Then a..z are upper-cased.
std::string HidStringToText(std::u16string_view utf16);

}  // namespace brelmox
