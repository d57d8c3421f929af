// SPDX-License-Identifier: MIT
#include "cli/trace_log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "cli/cli_error.h"
#include "cli/json_lines.h"
#include "protocol/byte_order.h"
#include "protocol/packets.h"

namespace brelmox::cli {

namespace {

// Reads a full packet from the pointer, so the caller must have checked the length first. The
// stored CRC is little-endian.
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

// An existing file at the path is emptied, so a trace holds one run only.
TraceLog::TraceLog(const std::string& path) : file_(path, std::ios::trunc) {
  if (!file_) {
    throw CliError(kExitFailure, path + ": cannot write the trace (" + std::strerror(errno) + ")");
  }
}

std::string TraceLog::Describe(Direction direction, std::span<const std::uint8_t> report,
                               ProtocolMode& mode) {
  // This check comes first because everything below reads at fixed offsets. The byte skipped next
  // is the report id.
  if (report.size() != kReportSize) return "report of " + std::to_string(report.size()) + " bytes";
  const std::uint8_t* packet = report.data() + 1;
  // A reply is judged by its CRC alone, in the form set by the last header sent.
  if (direction == Direction::kIn) return CrcRight(packet, mode) ? "reply ok" : "reply bad CRC";
  switch (packet[0]) {
    case 0x55:
      // Kept for the reports that follow, whose CRC form depends on it.
      mode = static_cast<ProtocolMode>(packet[1]);
      // Packet bytes 55 57 26 00 04 04 00 00 give "header mode W, 38 packets, 1028 bytes".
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

void TraceLog::OnReport(Direction direction, std::span<const std::uint8_t> report,
                        std::chrono::steady_clock::time_point when) {
  // Covers mode_ as well as the file: Describe may change the mode, and lines from different
  // threads must not mix.
  std::lock_guard lock(mutex_);
  const double seconds = std::chrono::duration<double>(when - start_).count();
  // Times are rounded to whole microseconds, so 1.23456789 s is written as 1.234568. Lines are not
  // flushed one by one.
  PrintJsonLine(file_,
                {{"t", std::round(seconds * 1e6) / 1e6},
                 {"dir", direction == Direction::kOut ? "out" : "in"},
                 {"what", Describe(direction, report, mode_)},
                 {"report", HexBytes(report)}},
                /*flush=*/false);
}

}  // namespace brelmox::cli
