// SPDX-License-Identifier: MIT
#pragma once
// Counts the reports the session hands to its link and receives from it: how a driver sees that
// the link is still moving.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "session/report_observer.h"

namespace brelmox::test {

class CountingObserver : public ReportObserver {
 public:
  void OnReport(Direction direction, std::span<const std::uint8_t>,
                std::chrono::steady_clock::time_point) override {
    (direction == Direction::kOut ? out : in).fetch_add(1);
  }
  std::atomic<std::size_t> out{0};
  std::atomic<std::size_t> in{0};
};

}  // namespace brelmox::test
