// SPDX-License-Identifier: MIT
#include "session/report_trace.h"

#include <algorithm>

#include "protocol/byte_order.h"
#include "protocol/packets.h"
#include "session/json_line.h"

namespace brelmox {
namespace {

// Turns a report into one JSON line: Line adds the time and the hex bytes to what Describe reads
// from the packet. An outgoing header sets the mode, and CrcRight checks later replies by it, so
// reports must be passed in the order they crossed the link.
bool CrcRight(const std::uint8_t* bytes, ProtocolMode mode) {
  UpdatePacket packet;
  std::copy_n(bytes, packet.size(), packet.begin());
  return PacketCrc(packet, mode) == ReadLe32(bytes + kPacketCrcOffset);
}

std::string HexBytes(std::span<const std::uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (std::uint8_t b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

}  // namespace

std::string ReportTrace::Describe(Direction direction, std::span<const std::uint8_t> report,
                                  ProtocolMode& mode) {
  // Comes first because the code below reads at fixed offsets and relies on a full report.
  if (report.size() != kReportSize) return "report of " + std::to_string(report.size()) + " bytes";
  // Steps over the leading HID report ID: in a report "005a..." the packet begins at 5a.
  const std::uint8_t* packet = report.data() + 1;
  if (direction == Direction::kIn) return CrcRight(packet, mode) ? "reply ok" : "reply bad CRC";
  switch (packet[0]) {
    case 0x55:
      // Written through the reference, so Line's mode_ keeps it for the following calls.
      mode = static_cast<ProtocolMode>(packet[1]);
      return std::string("header mode ") + static_cast<char>(packet[1]) + ", " +
             std::to_string(ReadLe16(packet + 2)) + " packets, " +
             std::to_string(ReadLe32(packet + 4)) + " bytes";
    case 0x5A:
      return "data " + std::to_string(ReadLe16(packet + 2));
    case 0x02:
      return "reset";
    default:
      return "command " + std::to_string(packet[0]);
  }
}

std::string ReportTrace::Line(Direction direction, std::span<const std::uint8_t> report,
                              std::chrono::steady_clock::time_point when) {
  // Take moves the finished text out of the temporary builder, so the returned string does not
  // depend on it.
  return JsonLine()
      .Seconds("t", std::chrono::duration<double>(when - start_).count())
      .Text("dir", direction == Direction::kOut ? "out" : "in")
      .Text("what", Describe(direction, report, mode_))
      .Text("report", HexBytes(report))
      .Take();
}

}  // namespace brelmox
