// SPDX-License-Identifier: MIT
#pragma once
// Little-endian numbers, as packets, replies and image files store them.

#include <cstdint>

namespace brelmox {

// Converts 16-bit and 32-bit numbers to and from little-endian bytes by shifting, so the result
// does not depend on the processor's byte order or the buffer's alignment. The caller provides two
// or four valid bytes.
inline std::uint16_t ReadLe16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

inline std::uint32_t ReadLe32(const std::uint8_t* bytes) {
  // Each byte is widened first: as a plain int, 0x80 << 24 would not fit.
  return std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
         std::uint32_t{bytes[3]} << 24;
}

inline void WriteLe16(std::uint8_t* bytes, std::uint16_t value) {
  bytes[0] = static_cast<std::uint8_t>(value);
  bytes[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void WriteLe32(std::uint8_t* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace brelmox
