// SPDX-License-Identifier: MIT
#pragma once
// The two CRC-32 forms over the polynomial 0x04C11DB7, most significant bit first.
//
// Crc32Bytes: byte-wise, initial 0xFFFFFFFF, final inversion (CRC-32/BZIP2).
// Crc32Words: word-wise over 32-bit words, each consumed from bit 31 down, initial 0xFFFFFFFF,
// no final inversion. Images and packets are byte buffers, so Crc32WordsLe reads them as
// little-endian words.
//
// All three keep no state between calls and may run on any thread.

#include <array>
#include <cstdint>

namespace brelmox {

inline constexpr std::uint32_t kCrc32Polynomial = 0x04C11DB7u;

// Entry i: the register i << 24 stepped through eight shifts of the polynomial.
constexpr std::array<std::uint32_t, 256> MakeCrc32Table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t reg = i << 24;
    for (int bit = 0; bit < 8; ++bit) {
      reg = (reg & 0x80000000u) != 0 ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
    }
    table[i] = reg;
  }
  return table;
}

// Fixed at build time, so it is complete before any checksum is computed.
inline constexpr std::array<std::uint32_t, 256> Crc32Table = MakeCrc32Table();

// CRC-32/BZIP2 of `length` bytes; 0 for no bytes.
std::uint32_t Crc32Bytes(const std::uint8_t* data, std::uint32_t length);

// The word form over `count` words; 0xFFFFFFFF for no words.
std::uint32_t Crc32Words(const std::uint32_t* words, std::uint32_t count);

// The word form over `wordCount` words read little-endian from `bytes` (4 * wordCount bytes):
// the first byte of each four is the word's least significant byte.
std::uint32_t Crc32WordsLe(const std::uint8_t* bytes, std::uint32_t wordCount);

}  // namespace brelmox
