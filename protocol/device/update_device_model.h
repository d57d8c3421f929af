// SPDX-License-Identifier: MIT
#pragma once
// The device's side of the update protocol, as a pure model: it is fed each 64-byte packet the
// host writes and says what the device answers. It owns no bus, no thread and no clock, so the
// simulated bus, the benchmarks and a gadget program on a real kernel can all wrap it.
//
// What the device does:
//  - Header packet (0x55): byte 1 names the mode ('U', 'V' or 'W') and so the CRC form of the
//    whole session. A header with a known mode, a right CRC and sane counts (pages of 1024 bytes
//    in 19 packets, a packet count that is a multiple of 19, a payload size that fits in those
//    pages) starts a new session, dropping whatever an earlier one received, and is answered.
//  - Data packet (0x5A): must carry a right CRC and the next packet index. Its bytes fill the
//    current page (56 per packet, 16 in a page's 19th); the 19th packet completes the page,
//    which is then answered. The answer to the last page completes the image.
//  - Reset packet (0x02): always sealed with the word form, bytes 1 to 59 zero. Answered; the
//    device would then restart.
//  - Anything else, or a packet that fails a check: logged as an error and not answered, so
//    the host's watchdog notices.
//
// Each answer is a 64-byte packet: byte 0 the command answered, byte 1 zero (success), bytes 2
// and 3 the number of whole pages received so far (little-endian), zeros to byte 59, and the
// CRC in the session's mode (the word form before any header was accepted). The host checks
// only the CRC.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "protocol/packets.h"
#include "protocol/protocol_mode.h"

namespace brelmox {

class UpdateDeviceModel {
 public:
  struct Session {
    ProtocolMode mode = ProtocolMode::kW;
    std::uint16_t totalPackets = 0;
    std::uint32_t payloadSize = 0;
    std::uint16_t pageSize = 0;
    std::uint16_t packetsPerPage = 0;
  };

  // One packet from the host (the output report without its report id). Returns the answer,
  // or nullopt when the device stays silent.
  std::optional<UpdatePacket> OnPacket(std::span<const std::uint8_t, kPacketSize> packet);
  // The same, given the whole 65-byte output report; a report of another length or with a
  // report id other than 0 is logged and not answered.
  std::optional<UpdatePacket> OnReport(std::span<const std::uint8_t> report);

  // The session announced by the last accepted header, if any.
  const std::optional<Session>& CurrentSession() const { return session_; }
  // Every whole page received in this session, in order.
  const std::vector<std::uint8_t>& Pages() const { return pages_; }
  // The received image cut to the announced payload size.
  std::vector<std::uint8_t> Payload() const;
  // All announced packets arrived and the last page was answered.
  bool ImageComplete() const;
  bool ResetReceived() const { return resetReceived_; }
  // The index the next data packet must carry.
  std::uint16_t NextPacketIndex() const { return nextIndex_; }
  // Packets accepted so far (of any kind), over the model's whole life; Errors() lists the rest.
  std::size_t PacketsAccepted() const { return accepted_; }
  const std::vector<std::string>& Errors() const { return errors_; }

  // Builds the answer to `command` sealed in `mode`, with the page count given.
  static UpdatePacket MakeAnswer(std::uint8_t command, std::uint16_t pages, ProtocolMode mode);

 private:
  std::optional<UpdatePacket> OnHeader(const UpdatePacket& packet);
  std::optional<UpdatePacket> OnData(const UpdatePacket& packet);
  std::optional<UpdatePacket> OnReset(const UpdatePacket& packet);
  std::optional<UpdatePacket> Reject(std::string error);
  UpdatePacket Answer(std::uint8_t command);

  std::optional<Session> session_;
  std::vector<std::uint8_t> pages_;
  std::array<std::uint8_t, kPageSize> page_{};
  std::uint16_t nextIndex_ = 0;
  bool resetReceived_ = false;
  std::size_t accepted_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace brelmox
