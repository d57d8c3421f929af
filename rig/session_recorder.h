// SPDX-License-Identifier: MIT
#pragma once
// Keeps the update session's typed events for tests, the soak and the benches: the transfer
// statuses (with a wait for one), the device come or gone, the last button refresh, and the
// progress events since the last status. Transfer events come on the link's workers, so every
// member takes the one lock.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "session/session_events.h"

namespace brelmox::test {

class SessionRecorder final : public SessionEvents {
 public:
  void OnTransferStatus(TransferStatus status) override {
    std::lock_guard lock(mutex_);
    statuses_.push_back(status);
    progressSinceStatus_ = 0;
    changed_.notify_all();
  }
  void OnTransferProgress(std::uint16_t /*packetsSent*/, std::uint16_t /*totalPackets*/) override {
    std::lock_guard lock(mutex_);
    ++progressSinceStatus_;
  }
  void OnProgressFull() override {
    std::lock_guard lock(mutex_);
    ++progressSinceStatus_;
  }
  void OnDeviceConnected(const LinkIdentity& /*device*/) override {
    std::lock_guard lock(mutex_);
    deviceConnected_ = true;
  }
  void OnDeviceGone() override {
    std::lock_guard lock(mutex_);
    deviceConnected_ = false;
  }
  void OnButtons(const ButtonStates& buttons) override {
    std::lock_guard lock(mutex_);
    buttons_ = buttons;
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
  // The last button refresh; nullopt before the first.
  std::optional<ButtonStates> LastButtons() const {
    std::lock_guard lock(mutex_);
    return buttons_;
  }
  // Progress events (a position or the bar full) since the last status, or since the start.
  std::size_t ProgressSinceStatus() const {
    std::lock_guard lock(mutex_);
    return progressSinceStatus_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TransferStatus> statuses_;
  std::optional<bool> deviceConnected_;
  std::optional<ButtonStates> buttons_;
  std::size_t progressSinceStatus_ = 0;
};

}  // namespace brelmox::test
