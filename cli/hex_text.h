// SPDX-License-Identifier: MIT
#pragma once
// Hexadecimal numbers as the tool prints them: "0x3920", "0xB0C901C2".

#include <cstdint>
#include <cstdio>
#include <string>

namespace brelmox::cli {

inline std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

}  // namespace brelmox::cli
