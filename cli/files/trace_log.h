// SPDX-License-Identifier: MIT
#pragma once
// `update --trace FILE`: every report sent to and received from the device, one JSON object
// per line (session/report_trace.h), timed from the start of the run. The file is checked when
// the log is made and made at the first report: a run that never reaches a device leaves none.

#include <chrono>
#include <mutex>
#include <string>

#include "cli/files/output_path.h"
#include "session/report_observer.h"
#include "session/report_trace.h"

namespace brelmox::cli {

class TraceLog final : public ReportObserver {
 public:
  // Throws CliError when `path` may not be written: it is the image, an existing file (without
  // `force`), not a regular file, or in a missing folder.
  TraceLog(const std::string& path, bool force, const std::string& image);

  // Called on the window thread and the link's workers; takes its own lock only.
  void OnReport(Direction direction, std::span<const std::uint8_t> report,
                std::chrono::steady_clock::time_point when) override;

 private:
  const CheckedOutput output_;
  std::mutex mutex_;
  OutputFile file_;
  // A trace that cannot be made or written once the check has passed (its folder removed, the
  // disk full) is given up; the update goes on.
  bool tried_ = false;
  bool writing_ = false;
  ReportTrace trace_{std::chrono::steady_clock::now()};
};

}  // namespace brelmox::cli
