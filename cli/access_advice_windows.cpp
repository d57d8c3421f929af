// On Windows every user may open a HID device; what stops the tool is another program that
// holds it.

#include "cli/access_advice.h"

namespace brelmox::cli {

std::string PermissionAdvice(const std::string& devicePath) {
  return "Windows would not let this program open " + devicePath +
         ". Another program is holding the device: close other tools that talk to the flash unit "
         "or the trigger (another updater, a camera utility), then unplug the device, plug it "
         "in again and retry.\n";
}

}  // namespace brelmox::cli
