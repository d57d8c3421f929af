// SPDX-License-Identifier: MIT
#pragma once
// Where well-formed UTF-8 lies in text from outside, for the places that show such text safely
// (the tool's terminal lines, the JSON of traces and logs).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brelmox {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a cut end).
inline std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;   // the range of the second byte, narrowed for the lead bytes that
  std::uint8_t high = 0xBF;  // would otherwise allow overlong forms, surrogates or too large values
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace brelmox
