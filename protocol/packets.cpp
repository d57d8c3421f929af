// SPDX-License-Identifier: MIT
#include "protocol/packets.h"

#include <algorithm>

#include "protocol/byte_order.h"
#include "protocol/crc32.h"

namespace brelmox {
namespace {

// Builds, seals and frames update packets in one shared buffer and checks replies in the same
// place. A builder writes its fields, then sending computes the CRC over them and copies the
// packet behind the report id, so no field may change after sealing. Since a reply overwrites the
// buffer, bytes that the next builder leaves alone still hold that reply's content.
void Seal(UpdatePacket& packet, std::uint32_t crc) {
  WriteLe32(packet.data() + kPacketCrcOffset, crc);
}

}  // namespace

std::uint32_t PacketCrc(const UpdatePacket& packet, ProtocolMode mode) {
  if (mode == ProtocolMode::kU || mode == ProtocolMode::kV) {
    return Crc32Bytes(packet.data(), kPacketCrcOffset);
  }
  return Crc32WordsLe(packet.data(), kPacketCrcOffset / 4);
}

void PacketBuffers::BuildHeaderPacket(ProtocolMode mode, std::uint16_t totalPackets,
                                      std::uint32_t payloadSize, std::uint16_t pageSize,
                                      std::uint16_t packetsPerPage) {
  std::uint8_t* p = packetBuffer.data();
  p[0] = kHeaderCommand;
  p[1] = static_cast<std::uint8_t>(mode);
  WriteLe16(p + 2, totalPackets);
  WriteLe32(p + 4, payloadSize);
  WriteLe16(p + 8, pageSize);
  WriteLe16(p + 10, packetsPerPage);
}

void PacketBuffers::BuildDataPacket(const std::uint8_t* payload, std::uint32_t payloadLength,
                                    std::uint16_t pageSize, std::uint16_t packetsPerPage,
                                    std::uint16_t packetIndex, std::uint16_t& pageOffset) {
  std::uint8_t* p = packetBuffer.data();
  p[0] = kDataCommand;
  WriteLe16(p + 2, packetIndex);
  // Also guards the division below; the command and index are already written by then.
  if (pageSize == 0 || packetsPerPage == 0) {
    return;  // no page to take data from
  }
  // Dividing first rounds down to the page number: packet 20 of 19 per page is on page 1, base
  // 1024.
  const std::uint32_t pageBase = std::uint32_t{packetIndex} / packetsPerPage * pageSize;
  for (std::size_t j = 0; j < kDataBytesPerPacket; ++j) {
    const std::uint32_t source = pageBase + pageOffset;
    if (source < payloadLength) {
      p[4 + j] = payload[source];
    }
    // Moves on even when the byte was skipped, so the position in the page stays in step.
    ++pageOffset;
    // With 1024-byte pages, 18 packets carry 1008 bytes, so the nineteenth copies 16 and stops
    // here.
    if (pageOffset >= pageSize) {
      pageOffset = 0;
      break;
    }
  }
}

void PacketBuffers::SendPacket(ProtocolMode mode, const ReportWriter& write) {
  Seal(packetBuffer, PacketCrc(packetBuffer, mode));
  FrameAndWrite(write);
}

void PacketBuffers::SendResetPacket(std::uint8_t command, const ReportWriter& write) {
  packetBuffer.fill(0x00);
  packetBuffer[0] = command;
  Seal(packetBuffer, PacketCrc(packetBuffer, ProtocolMode::kW));
  FrameAndWrite(write);
}

bool PacketBuffers::AcceptReply(std::span<const std::uint8_t, kReportSize> report,
                                ProtocolMode mode) {
  // Skips the report id, which is not part of the packet or its CRC.
  std::copy(report.begin() + 1, report.end(), packetBuffer.begin());
  return PacketCrc(packetBuffer, mode) == ReadLe32(packetBuffer.data() + kPacketCrcOffset);
}

void PacketBuffers::FrameAndWrite(const ReportWriter& write) {
  reportBuffer[0] = 0x00;
  std::copy(packetBuffer.begin(), packetBuffer.end(), reportBuffer.begin() + 1);
  // With an empty writer the packet is still sealed and framed, but nothing is sent.
  if (write) {
    write(reportBuffer.data(), static_cast<std::uint8_t>(kReportSize));
  }
}

}  // namespace brelmox
