// SPDX-License-Identifier: MIT
#pragma once
// A simple simulated device for link tests: it records every output report, ends each write
// as it is told (at once, when the test calls SimBus::EndWrite, never, or refuses it), and can
// echo each report back as an input report before the write ends.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <vector>

#include "hid/platform/sim/sim_bus.h"
#include "hid/thread_safety.h"

namespace brelmox {

class ScriptedDevice final : public SimDeviceBehaviour {
 public:
  using Report = std::vector<std::uint8_t>;

  // How every following write ends. kLater with no EndWrite plays a write that never ends.
  void SetWriteEnd(SimWriteEnd end) { writeEnd_.store(end); }
  // When set, each output report comes straight back as an input report, before its write ends.
  void SetEcho(bool echo) { echo_.store(echo); }

  // Every output report received so far, oldest first.
  std::vector<Report> Received() const;
  // Waits until at least `count` reports have arrived; false when `bound` passed first (the
  // bound only protects a test from hanging).
  bool WaitForReceived(std::size_t count,
                       std::chrono::milliseconds bound = std::chrono::seconds(20)) const;

  SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId device,
                             std::span<const std::uint8_t> report) override;

 private:
  std::atomic<SimWriteEnd> writeEnd_{SimWriteEnd::kAtOnce};
  std::atomic<bool> echo_{false};
  mutable Mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<Report> received_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
