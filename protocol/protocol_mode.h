// SPDX-License-Identifier: MIT
#pragma once
// The protocol mode a transfer runs in. The header packet carries it; it also chooses the CRC
// form of header packets, data packets and the device's replies.

#include <cstdint>

namespace brelmox {

enum class ProtocolMode : std::uint8_t {
  kU = 0x55,  // 'U': byte-wise CRC
  kV = 0x56,  // 'V': byte-wise CRC; the mode from start-up until the first model match
  kW = 0x57,  // 'W': word-wise CRC
};

}  // namespace brelmox
