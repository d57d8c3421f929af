// SPDX-License-Identifier: MIT
#pragma once
// Sees every report that crosses the session's link, for traces and support logs.

#include <chrono>
#include <cstdint>
#include <span>

namespace brelmox {

// Called on the thread that moves the report (window thread or a link worker), inside the
// session's serialisation: it must return quickly and must not call back into the session.
class ReportObserver {
 public:
  enum class Direction {
    kOut,  // an output report handed to the link's Write (the link may still drop it)
    kIn,   // an input report delivered by the link while its events are accepted
  };
  virtual ~ReportObserver() = default;
  virtual void OnReport(Direction direction, std::span<const std::uint8_t> report,
                        std::chrono::steady_clock::time_point when) = 0;
};

}  // namespace brelmox
