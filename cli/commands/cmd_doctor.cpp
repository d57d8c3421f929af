// SPDX-License-Identifier: MIT
// `brelmox doctor`: tells in plain words why no update could run, or that all is ready, and
// where the dialog keeps its logs for support.

#include <ostream>

#include "cli/commands/commands.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_listing.h"
#include "cli/text/cli_error.h"
#include "cli/text/hex_text.h"
#include "cli/text/terminal_text.h"
#include "session/support_log_files.h"

namespace brelmox::cli {

namespace {

// Lists the updater's devices once, prints one finding for each and folds the findings into a
// single exit code. One device that can be opened and has a known model is enough for success,
// whatever is wrong with the others. The log folder is named after the device check whatever its
// result, and the check's code is then returned unchanged.
std::string Describe(const ListedDevice& device) {
  std::string text = "\"";
  text += TerminalText(device.manufacturer.value_or("?"));
  text += "\" \"";
  text += TerminalText(device.product.value_or("?"));
  text += "\" at ";
  text += TerminalText(device.path);
  return text;
}

int CheckDevices(CliIo& io, HidPlatform& platform) {
  // The access states below come from this one listing, so a device plugged in later is not seen
  // until the next run.
  const std::vector<ListedDevice> devices = ListUpdaterDevices(platform);
  if (devices.empty()) {
    io.out << "No device: nothing with the updater's USB identifiers (vendor "
           << Hex(kUpdaterVendorId, 4) << ", product " << Hex(kUpdaterProductId, 4)
           << ") is on the bus.\n"
              "Connect the flash unit in its update mode, or the wireless trigger in its agency "
              "mode, with a USB cable that carries data, then run `brelmox doctor` again.\n";
    return kExitNoDevice;
  }
  bool ready = false;
  for (const ListedDevice& device : devices) {
    // Inside this switch, `continue` moves on to the next device. Only an openable device reaches
    // `break` and so the model check below.
    switch (device.access) {
      case InterfaceAccess::kNoPermission:
        io.out << "Found " << Describe(device) << ", but this user may not open it.\n"
               << PermissionAdvice(TerminalText(device.path));
        continue;
      case InterfaceAccess::kAbsent:
        io.out << "The device at " << TerminalText(device.path)
               << " went away while it was being looked at.\n";
        continue;
      case InterfaceAccess::kOtherError:
        io.out << "Found " << Describe(device)
               << ", but it cannot be opened (it may be in use by another program).\n";
        continue;
      case InterfaceAccess::kOpenable:
        break;
    }
    // Such a device can be opened but does not set `ready`: if it is the only one present, the
    // command returns kExitNoDevice.
    if (device.modelName == "unknown") {
      io.out << "Found " << Describe(device) << " (model code " << Hex(device.modelCode, 4)
             << "), but its strings name no known model: only an image whose model name is the "
                "product string (without \" DFU\") fits it.\n";
      continue;
    }
    io.out << "Ready: " << Describe(device) << ", a " << device.modelName
           << ", can be opened by this user.\n";
    ready = true;
  }
  // With one device lacking permission and one openable of a known model, both lines are printed
  // and the result is kExitSuccess.
  return ready ? kExitSuccess : kExitNoDevice;
}

}  // namespace

int RunDoctor(CliIo& io, HidPlatform& platform) {
  const int code = CheckDevices(io, platform);
  const std::filesystem::path logs = SupportLogFolder();
  io.out << "Logs of the dialog's updates, for support: "
         << (logs.empty() ? "none (the system names no folder for them)"
                          : TerminalText(support_log_system::PathText(logs)))
         << '\n'
         << std::flush;
  return code;
}

}  // namespace brelmox::cli
