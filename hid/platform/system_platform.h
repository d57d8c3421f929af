// SPDX-License-Identifier: MIT
#pragma once
// The HID platform of the system the program was built for (on Linux the hidraw layer). The
// command-line tool and the desktop dialog take their device access from here.

#include <memory>

#include "hid/platform/hid_platform.h"

namespace brelmox {

std::unique_ptr<HidPlatform> MakeSystemHidPlatform();

}  // namespace brelmox
