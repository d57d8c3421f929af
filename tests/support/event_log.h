// SPDX-License-Identifier: MIT
#pragma once
// Keeps the core's typed events for tests, the soak and the benches, and waits for a transfer
// status. Transfer events come on the link's workers, so every member takes the one lock.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

#include "hid/presence_events.h"
#include "protocol/transfer_events.h"

namespace brelmox::test {

class EventLog final : public TransferEvents, public PresenceEvents {
 public:
  void OnTransferStatus(TransferStatus status) override {
    std::lock_guard lock(mutex_);
    statuses_.push_back(status);
    changed_.notify_all();
  }
  void OnTransferProgress(std::uint16_t, std::uint16_t) override {}
  void OnProgressFull() override {}
  void OnButtonsChanged() override {}
  void OnDeviceConnected(const LinkIdentity&) override {
    std::lock_guard lock(mutex_);
    deviceConnected_ = true;
  }
  void OnDeviceGone() override {
    std::lock_guard lock(mutex_);
    deviceConnected_ = false;
  }

  // The last transfer status; nullopt before the first.
  std::optional<TransferStatus> LastStatus() const {
    std::lock_guard lock(mutex_);
    if (statuses_.empty()) return std::nullopt;
    return statuses_.back();
  }
  // Waits until the last status is `status`; false when `bound` passed first (hang protection
  // only).
  bool WaitForStatus(TransferStatus status, std::chrono::milliseconds bound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound,
                             [&] { return !statuses_.empty() && statuses_.back() == status; });
  }
  // What presence last told: a device found, none, or nothing yet.
  std::optional<bool> DeviceConnected() const {
    std::lock_guard lock(mutex_);
    return deviceConnected_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TransferStatus> statuses_;
  std::optional<bool> deviceConnected_;
};

}  // namespace brelmox::test
