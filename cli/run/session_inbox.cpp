// SPDX-License-Identifier: MIT
#include "cli/run/session_inbox.h"

#include <utility>

namespace brelmox::cli {

// Turns each callback into a value in one queue, which the loop empties on its own thread. The
// callbacks all go through Add, which appends under the mutex and wakes Take.
void SessionInbox::OnTransferStatus(TransferStatus status) {
  Add(status);
}

void SessionInbox::OnDeviceConnected(const LinkIdentity&) {
  Add(DevicePresent{true});
}

void SessionInbox::OnDeviceGone() {
  Add(DevicePresent{false});
}

void SessionInbox::OnImageRefused(const ImageRefusalFacts& refusal) {
  Add(refusal);
}

void SessionInbox::OnUpdateEnded(TransferOutcome outcome) {
  Add(outcome);
}

void SessionInbox::PostDeviceNotice(DeviceNotice notice) {
  Add(std::move(notice));
}

void SessionInbox::Add(SessionEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  added_.notify_one();
}

std::vector<SessionEvent> SessionInbox::Take(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  // The default deadline is the clock's epoch, so Take() without one does not wait and may return
  // an empty vector.
  added_.wait_until(lock, deadline, [this] { return !events_.empty(); });
  return std::exchange(events_, {});
}

}  // namespace brelmox::cli
