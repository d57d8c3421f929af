// SPDX-License-Identifier: MIT
#pragma once
// What device presence tells of the device on the bus, as values. Every call comes on the
// owner's thread (the one that polls).

#include "hid/usb_hid_device.h"

namespace brelmox {

class PresenceEvents {
 public:
  virtual ~PresenceEvents() = default;
  // A poll opened the link: the device it found, as the link read it.
  virtual void OnDeviceConnected(const LinkIdentity& device) = 0;
  // No device: a poll found none or could not open it, or the open device was removed (then
  // right before its link closes). Comes at every poll while there is none.
  virtual void OnDeviceGone() = 0;
  // Whether a transfer may begin has changed: a device was opened or its link closed.
  virtual void OnStartableChanged() = 0;
};

}  // namespace brelmox
