// SPDX-License-Identifier: MIT
#pragma once
// Arrival and removal notices of hidraw nodes, from a udev monitor on its own thread.
//
// With a udev daemon running (its control socket /run/udev/control exists) the monitor listens
// to udev's own events, which come after the daemon has applied its rules (permissions
// included). Without one, as in a bare virtual machine, nothing would ever arrive there, so it
// listens to the kernel's events instead. The choice is made each time the monitor starts.

#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "hid/platform/hid_platform.h"
#include "hid/platform/linux/event_fd.h"
#include "hid/thread_safety.h"

namespace brelmox {

// The notice for one udev event: "add" is an arrival, "remove" a removal, both naming the
// node; anything else, or an event without a node, gives none.
std::optional<DeviceNotice> NoticeFromUevent(std::string_view action, std::string_view devnode);

class HidrawNoticeMonitor {
 public:
  HidrawNoticeMonitor() = default;
  ~HidrawNoticeMonitor();
  HidrawNoticeMonitor(const HidrawNoticeMonitor&) = delete;
  HidrawNoticeMonitor& operator=(const HidrawNoticeMonitor&) = delete;

  // Directs notices to `receiver` from now on, starting the monitor if needed; nullptr stops
  // the monitor. When it returns, no call to an earlier receiver is under way or will follow.
  // If the system refuses a monitor, no notices come (the link finds devices by polling).
  void SetReceiver(DeviceNoticeReceiver* receiver);

 private:
  void Start();
  void Stop();
  void Deliver(const DeviceNotice& notice) EXCLUDES(receiverMutex_);

  Mutex receiverMutex_;  // held while a notice is handed over
  DeviceNoticeReceiver* receiver_ GUARDED_BY(receiverMutex_) = nullptr;
  std::unique_ptr<EventFd> stop_;  // set to wake the monitor thread and end it
  std::thread thread_;
};

}  // namespace brelmox
