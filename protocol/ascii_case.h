// SPDX-License-Identifier: MIT
#pragma once
// ASCII letter case for 8-bit texts: the device's strings and the image's names are compared
// upper-cased, and nothing beyond a..z changes.

#include <string>
#include <string_view>

namespace brelmox {

// Upper-cases a copy of an 8-bit text: a..z become A..Z, every other byte is kept.
inline std::string UpperCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace brelmox
