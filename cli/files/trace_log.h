// SPDX-License-Identifier: MIT
#pragma once
// `update --trace FILE`: every report sent to and received from the device, one JSON object
// per line (session/report_trace.h), timed from the start of the run.

#include <chrono>
#include <fstream>
#include <mutex>
#include <string>

#include "session/report_observer.h"
#include "session/report_trace.h"

namespace brelmox::cli {

class TraceLog final : public ReportObserver {
 public:
  // Throws CliError when the file cannot be written.
  explicit TraceLog(const std::string& path);

  // Called on the window thread and the link's workers; takes its own lock only.
  void OnReport(Direction direction, std::span<const std::uint8_t> report,
                std::chrono::steady_clock::time_point when) override;

 private:
  std::mutex mutex_;
  std::ofstream file_;
  ReportTrace trace_{std::chrono::steady_clock::now()};
};

}  // namespace brelmox::cli
