// SPDX-License-Identifier: MIT
#pragma once
// The 64-byte update packets and the 65-byte reports that carry them.
//
// Every packet is built in place in one 64-byte buffer, which also receives each reply. A builder
// writes only the bytes of its own layout; every other byte goes out as the buffer held it, under
// the CRC. Multi-byte fields are little-endian.
//
//   header (0x55): 0 command, 1 protocol mode, 2-3 total packets, 4-7 payload size,
//                  8-9 page size, 10-11 packets per page, 12-59 kept, 60-63 CRC
//   data   (0x5A): 0 command, 1 kept, 2-3 packet index, 4-59 up to 56 page bytes, 60-63 CRC
//   reset  (0x02): 0 command, 1-59 zero, 60-63 CRC (always the word form)
//
// The CRC covers bytes 0 to 59: the byte form in modes 'U' and 'V', the word form (15
// little-endian words) in mode 'W'. Replies are checked by the same rule.

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "protocol/protocol_mode.h"
#include "protocol/report.h"

namespace brelmox {

inline constexpr std::size_t kPacketCrcOffset = 60;
inline constexpr std::uint16_t kPageSize = 1024;
inline constexpr std::uint16_t kPacketsPerPage = 19;
inline constexpr std::uint16_t kDataBytesPerPacket = 56;
// The largest image an update carries: 1724 pages, 32,756 data packets (the packet counter is
// 16 bits wide).
inline constexpr std::uint16_t kMaxTransferPages = 1724;
inline constexpr std::uint16_t kMaxTransferPackets = kMaxTransferPages * kPacketsPerPage;

inline constexpr std::uint8_t kHeaderCommand = 0x55;
inline constexpr std::uint8_t kDataCommand = 0x5A;
inline constexpr std::uint8_t kResetCommand = 0x02;

using UpdatePacket = std::array<std::uint8_t, kPacketSize>;
// Byte 0 is the report id 0x00, bytes 1 to 64 the packet.
using OutputReport = std::array<std::uint8_t, kReportSize>;

// The link's Write: starts one asynchronous write of `length` (always 65) report bytes.
using ReportWriter = std::function<void(const std::uint8_t* report, std::uint8_t length)>;

// The CRC of bytes 0 to 59 of `packet` by the rule of `mode`.
std::uint32_t PacketCrc(const UpdatePacket& packet, ProtocolMode mode);

// The packet buffer and the report buffer of one transfer. The transfer's entry points run one at
// a time, so none of these operations overlap. `reportBuffer` is the source of an asynchronous
// write: the caller frames a new packet only after the previous write has ended.
struct PacketBuffers {
  UpdatePacket packetBuffer{};
  OutputReport reportBuffer{};

  // Writes bytes 0 to 11 of packetBuffer.
  void BuildHeaderPacket(ProtocolMode mode, std::uint16_t totalPackets, std::uint32_t payloadSize,
                         std::uint16_t pageSize, std::uint16_t packetsPerPage);

  // Writes byte 0, bytes 2 and 3 and the data bytes of packetBuffer for data packet
  // `packetIndex`, copying from the page of that packet at `pageOffset`. Copies up to 56 bytes and
  // stops at the end of the page; `pageOffset` is moved on, back to 0 after a page's last byte.
  // `payloadLength` bounds the reads: bytes that would lie past it are neither read nor written
  // (the loader always gives whole pages, so this does not happen in a transfer).
  void BuildDataPacket(const std::uint8_t* payload, std::uint32_t payloadLength,
                       std::uint16_t pageSize, std::uint16_t packetsPerPage,
                       std::uint16_t packetIndex, std::uint16_t& pageOffset);

  // Seals packetBuffer (bytes 60 to 63) by the CRC rule of `mode`, frames it into reportBuffer and
  // hands the 65 bytes to `write`.
  void SendPacket(ProtocolMode mode, const ReportWriter& write);

  // Fills packetBuffer with `command` and 59 zero bytes, seals it with the word form whatever the
  // mode, frames it into reportBuffer and hands the 65 bytes to `write`.
  void SendResetPacket(std::uint8_t command, const ReportWriter& write);

  // Copies bytes 1 to 64 of an input report into packetBuffer (even when the CRC is wrong) and
  // returns whether its CRC is right by the rule of `mode`. No other byte is interpreted.
  bool AcceptReply(std::span<const std::uint8_t, kReportSize> report, ProtocolMode mode);

 private:
  void FrameAndWrite(const ReportWriter& write);
};

}  // namespace brelmox
