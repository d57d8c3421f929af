// SPDX-License-Identifier: MIT
#pragma once
// The device link as the update session drives it: finding and opening the device, following
// its removal, writing reports and handing back its replies and write ends. Two links implement
// it: the threaded link over the HID platform seam (two workers), and the page's link over the
// browser's events (one thread, an asynchronous look and open). Both keep the same rules: one
// write under way, a one-slot queue for a write made meanwhile, and nothing delivered from a
// link once its close has begun.

#include <cstdint>
#include <span>
#include <string>

#include "hid/platform/hid_platform.h"
#include "hid/presence_events.h"
#include "hid/usb_hid_device.h"
#include "protocol/report.h"

namespace brelmox {

// What a link tells its session. Presence events (PresenceEvents) and the two hooks below come on
// the window thread; reports and write ends on the link's workers or the page's thread, and
// must never wait for the window thread.
class LinkEvents : public PresenceEvents {
 public:
  // An open succeeded: before any report of it is delivered.
  virtual void OnLinkOpened(const LinkIdentity& device) = 0;
  // Right before each close the link makes (removal, close box, reconnect): from here on the
  // session accepts nothing of it.
  virtual void OnLinkClosing() = 0;
  // One whole input report (report id, then 64 bytes); valid only during the call.
  virtual void OnLinkReport(std::span<const std::uint8_t, kReportSize> report) = 0;
  // One write has ended (see CUsbHidDevice for when a queued write yields none).
  virtual void OnLinkWriteComplete() = 0;
};

class UpdateLink {
 public:
  virtual ~UpdateLink() = default;

  // Where the link reports; once, before anything else, while the link is closed.
  virtual void Attach(LinkEvents& events) = 0;
  // The device timer: opens the link while it is closed and reports what it found.
  virtual void PollDevice() = 0;
  // Whether the device timer has to poll: a link that learns of devices by events of its own
  // (the page's) needs none while it waits for them.
  virtual bool NeedsPolling() const = 0;
  // A device notice: the removal of the open device closes the link.
  virtual void OnDeviceChange(const DeviceNotice& notice) = 0;
  // The owner is closing: closes the link if it is open and lets it settle.
  virtual void OnClose() = 0;
  // After a transfer time-out: closes the link, lets it settle and opens it again, with neither
  // a connect nor a disconnect reported.
  virtual void ReconnectAfterTimeout() = 0;
  // The session ends: the link closes for good (its workers joined, no more notices).
  // Idempotent.
  virtual void End() = 0;
  // Sends one output report or queues it. Any thread (also from inside OnLinkReport).
  virtual void Write(const std::uint8_t* report, std::uint8_t length) = 0;
  // Any thread.
  virtual bool Connected() const = 0;
  // The device of the last open. Window thread.
  virtual const LinkIdentity& Identity() const = 0;
  // The open device's place on the bus (USB bus and port chain), or empty when the system cannot
  // tell. Window thread.
  virtual std::string Place() const = 0;
};

}  // namespace brelmox
