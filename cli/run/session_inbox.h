// SPDX-License-Identifier: MIT
#pragma once
// What one device's update session tells the tool, kept as values until the tool's loop takes
// them. The session reports from the loop's thread and from the link's workers, and device
// notices come from any thread: none of them ever waits for the loop, which takes the events in
// the order they were made and acts on them.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <variant>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "session/session_events.h"

namespace brelmox::cli {

// A device was found, or there is none.
struct DevicePresent {
  bool connected = false;
};

// One event: a transfer status, presence, a refused file, a device notice for the session, or
// the end of the update.
using SessionEvent =
    std::variant<TransferStatus, DevicePresent, ImageRefusalFacts, DeviceNotice, TransferOutcome>;

class SessionInbox final : public SessionEvents, public DeviceNoticeReceiver {
 public:
  // Any thread, never blocking beyond queueing.
  void OnTransferStatus(TransferStatus status) override;
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;
  void OnImageRefused(const ImageRefusalFacts& refusal) override;
  void OnUpdateEnded(TransferOutcome outcome) override;
  void PostDeviceNotice(DeviceNotice notice) override;

  // The loop's thread: the events since the last call, in the order they came. Waits at most
  // until `deadline` for the first one.
  std::vector<SessionEvent> Take(std::chrono::steady_clock::time_point deadline = {});

 private:
  void Add(SessionEvent event);

  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<SessionEvent> events_;  // guarded by mutex_
};

}  // namespace brelmox::cli
