// SPDX-License-Identifier: MIT
// On Windows every user may open a HID device; what stops the tool is another program that
// holds it.

#include "cli/devices/access_advice.h"

namespace brelmox::cli {

std::string PermissionAdvice(const std::string& devicePath) {
  return "This user may not open " + devicePath +
         " now: another program is holding the device. Close other tools that talk to the flash "
         "unit "
         "or the trigger (another updater, a camera utility), then unplug the device, plug it "
         "in again and retry.\n";
}

}  // namespace brelmox::cli
