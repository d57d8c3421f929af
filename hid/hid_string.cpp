// SPDX-License-Identifier: MIT
#include "hid/hid_string.h"

#include "protocol/ascii_case.h"

namespace brelmox {

namespace {

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::string HidStringToText(std::u16string_view utf16) {
  utf16 = utf16.substr(0, kHidStringMaxUnits);
  std::string text;
  for (std::size_t i = 0; i < utf16.size() && utf16[i] != u'\0'; ++i) {
    const char16_t unit = utf16[i];
    if (unit < 0x100) {
      text.push_back(static_cast<char>(unit));
      continue;
    }
    // A whole surrogate pair is one character and so one default character.
    if (IsHighSurrogate(unit) && i + 1 < utf16.size() && IsLowSurrogate(utf16[i + 1])) ++i;
    text.push_back('?');
  }
  return UpperCased(text);
}

}  // namespace brelmox
