// SPDX-License-Identifier: MIT
#pragma once
// libudev access for the hidraw layer. Every call makes its own udev context, since a context
// may not be shared between threads. None of these opens a device node, so devices the user
// may not open are still seen.

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/linux/linux_hidraw_record.h"

struct udev;
struct udev_device;

namespace brelmox {

struct UdevDeleter {
  void operator()(udev* context) const;
  void operator()(udev_device* device) const;
};
using UdevContext = std::unique_ptr<udev, UdevDeleter>;
using UdevDevice = std::unique_ptr<udev_device, UdevDeleter>;

// The device nodes of the hidraw devices present now, in udev's (sorted) order. Empty when
// there are none or udev cannot be asked.
std::vector<std::string> EnumerateHidrawNodes();

// What udev knows of the hidraw device with the given character device number; nullopt when
// it is not a hidraw device.
std::optional<HidrawRecord> LookUpHidraw(dev_t deviceNumber);

// The fields of a hidraw udev device and its "hid" and "usb_device" parents.
HidrawRecord RecordFromUdev(udev_device* hidraw);

}  // namespace brelmox
