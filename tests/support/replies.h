// SPDX-License-Identifier: MIT
#pragma once
// Packets sealed as the device seals its replies, and whole input reports carrying them.

#include <algorithm>
#include <array>
#include <cstdint>

#include "protocol/byte_order.h"
#include "protocol/packets.h"

namespace brelmox::test {

// Stores the CRC of bytes 0 to 59 in `mode`'s form (or a wrong one) in bytes 60 to 63.
inline void SealPacket(UpdatePacket& packet, ProtocolMode mode, bool rightCrc = true) {
  std::uint32_t crc = PacketCrc(packet, mode);
  if (!rightCrc) crc ^= 1u;
  WriteLe32(packet.data() + kPacketCrcOffset, crc);
}

// A 65-byte input report whose packet carries `fill` in bytes 0 to 59 and the right CRC for
// `mode` (or a wrong one).
inline std::array<std::uint8_t, kReportSize> MakeReply(ProtocolMode mode, bool rightCrc = true,
                                                       std::uint8_t fill = 0xA5) {
  UpdatePacket packet{};
  packet.fill(fill);
  SealPacket(packet, mode, rightCrc);
  std::array<std::uint8_t, kReportSize> report{};
  std::copy(packet.begin(), packet.end(), report.begin() + 1);
  return report;
}

}  // namespace brelmox::test
