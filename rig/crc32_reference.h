// SPDX-License-Identifier: MIT
#pragma once
// The CRC word form as defined, bit by bit, and a bitwise byte form: the references that the fast
// paths are checked and measured against.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "protocol/crc32.h"

namespace brelmox {

inline std::uint32_t ReferenceWords(const std::uint32_t* words, std::size_t count) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t w = words[i];
    for (int bit = 0; bit < 32; ++bit) {
      reg = ((reg ^ w) & 0x80000000u) != 0 ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
      w <<= 1;
    }
  }
  return reg;
}

inline std::uint32_t ReferenceBytes(const std::uint8_t* data, std::size_t length) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    reg ^= std::uint32_t{data[i]} << 24;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x80000000u) != 0 ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
    }
  }
  return reg ^ 0xFFFFFFFFu;
}

// `wordCount` little-endian words read from `bytes`.
inline std::vector<std::uint32_t> LeWords(const std::uint8_t* bytes, std::size_t wordCount) {
  std::vector<std::uint32_t> words(wordCount);
  for (std::size_t i = 0; i < wordCount; ++i) {
    const std::uint8_t* p = bytes + 4 * i;
    words[i] = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
               (std::uint32_t{p[3]} << 24);
  }
  return words;
}

}  // namespace brelmox
