// SPDX-License-Identifier: MIT
#pragma once
// Hexadecimal numbers as the tool prints them: "0x3920", "0xB0C901C2"; digests as lower-case
// digits without a prefix.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

namespace brelmox::cli {

inline std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

inline std::string LowerHex(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : bytes) {
    text += kDigits[byte >> 4];
    text += kDigits[byte & 0xF];
  }
  return text;
}

}  // namespace brelmox::cli
