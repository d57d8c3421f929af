// SPDX-License-Identifier: MIT
#include "hid/platform/system_platform.h"
#include "hid/platform/windows/windows_hid.h"

namespace brelmox {

// Makes the Windows HID layer the system's platform; the caller owns it.
std::unique_ptr<HidPlatform> MakeSystemHidPlatform() {
  return std::make_unique<WindowsHid>();
}

}  // namespace brelmox
