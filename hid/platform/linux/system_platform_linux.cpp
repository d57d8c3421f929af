// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_hidraw.h"
#include "hid/platform/system_platform.h"

namespace brelmox {

// Makes hidraw the system's HID platform; the caller owns the returned object.
std::unique_ptr<HidPlatform> MakeSystemHidPlatform() {
  return std::make_unique<LinuxHidraw>();
}

}  // namespace brelmox
