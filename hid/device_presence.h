// SPDX-License-Identifier: MIT
#pragma once
// Keeps a device link in step with the device on the bus: the poll that opens the link while it
// is closed, the reaction to the device's removal notice, the close before its owner ends, and
// the reconnect after a transfer time-out. Everything here runs on the owner's thread; nothing
// has a thread or timer of its own.

#include <chrono>
#include <functional>

#include "hid/platform/hid_platform.h"
#include "hid/presence_events.h"
#include "hid/usb_hid_device.h"

namespace brelmox {

class DevicePresence {
 public:
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  // How long the owner's thread waits after a close before it goes on.
  static constexpr std::chrono::milliseconds kSettleTime{50};

  // `events` hears what was found; `notices` receives the device notices once the link has
  // opened; `sleep` makes the 50 ms waits (tests pass one that returns at once).
  DevicePresence(CUsbHidDevice& link, PresenceEvents& events, DeviceNoticeReceiver& notices,
                 Sleep sleep = DefaultSleep);

  // Called right before each Close made here, on the owner's thread: the caller stops
  // accepting events from the link (under its own lock) before the link waits for its
  // workers. Optional.
  std::function<void()> onLinkClosing;
  // Called right after a FindAndOpen that opened the link, before its workers start.
  // Optional.
  std::function<void()> onLinkOpened;

  // Opens the link and starts its workers; true when the link was opened.
  bool TryConnect();
  // Each tick of the owner's device timer: opens the link while it is
  // closed and reports the outcome.
  void PollDevice();
  // A device notice. Closes the link when its device was removed (the
  // interface name compared without regard to ASCII letter case). Always true.
  bool OnDeviceChange(const DeviceNotice& notice);
  // The owner is closing: closes the link if it is open, then waits 50 ms.
  void OnClose();
  // After a transfer time-out: closes the link if it is open, waits 50 ms, tries to reopen it.
  // Neither a connect nor a disconnect is reported.
  void ReconnectAfterTimeout();

  // Sleeps on the calling thread.
  static void DefaultSleep(std::chrono::milliseconds duration);

 private:
  void CloseLink();

  CUsbHidDevice& link_;
  PresenceEvents& events_;
  DeviceNoticeReceiver& notices_;
  Sleep sleep_;
};

}  // namespace brelmox
