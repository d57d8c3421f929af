// SPDX-License-Identifier: MIT
#pragma once
// Reports as the traces show them (`brelmox update --trace` and the dialogs' support logs): one
// JSON object per line with the time since the trace began, the direction, what the report
// means and its bytes in hex:
//   {"t":0.012345,"dir":"out","what":"data 5","report":"005a..."}
// Not thread-safe: a trace serialises its own calls.

#include <chrono>
#include <cstdint>
#include <span>
#include <string>

#include "protocol/protocol_mode.h"
#include "session/report_observer.h"

namespace brelmox {

class ReportTrace {
 public:
  using Direction = ReportObserver::Direction;

  explicit ReportTrace(std::chrono::steady_clock::time_point start) : start_(start) {}

  // The report's line, ending in a line break.
  std::string Line(Direction direction, std::span<const std::uint8_t> report,
                   std::chrono::steady_clock::time_point when);

  // What a report means: "header mode W, 38 packets, 1028 bytes", "data 5", "reset",
  // "reply ok", "reply bad CRC", "report of N bytes". `mode` is the mode of the last header
  // sent, which decides the CRC form of data packets and replies; a header updates it.
  static std::string Describe(Direction direction, std::span<const std::uint8_t> report,
                              ProtocolMode& mode);

 private:
  std::chrono::steady_clock::time_point start_;
  ProtocolMode mode_ = ProtocolMode::kW;
};

}  // namespace brelmox
