// SPDX-License-Identifier: MIT
#pragma once
// `update --trace FILE`: every report sent to and received from the device, one JSON object
// per line, with the time since the run began and what the tool made of it.

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>

#include "protocol/protocol_mode.h"
#include "ui/main_dialog_logic.h"

namespace brelmox::cli {

class TraceLog final : public ReportObserver {
 public:
  // Throws CliError when the file cannot be written.
  explicit TraceLog(const std::string& path);

  // Called on the window thread and the link's workers; takes its own lock only.
  void OnReport(Direction direction, std::span<const std::uint8_t> report,
                std::chrono::steady_clock::time_point when) override;

  // What a report means: "header mode W, 38 packets, 1028 bytes", "data 5", "reset",
  // "reply ok", "reply bad CRC", "report of N bytes". `mode` is the mode of the last header
  // sent, which decides the CRC form of data packets and replies; a header updates it.
  static std::string Describe(Direction direction, std::span<const std::uint8_t> report,
                              ProtocolMode& mode);

 private:
  std::mutex mutex_;
  std::ofstream file_;
  ProtocolMode mode_ = ProtocolMode::kW;
  const std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace brelmox::cli
