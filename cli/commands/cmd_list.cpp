// SPDX-License-Identifier: MIT
// `brelmox list`: the present devices with the updater's identifiers.

#include <ostream>

#include "cli/commands/commands.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_listing.h"
#include "cli/text/cli_error.h"
#include "cli/text/hex_text.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

nlohmann::json OptionalText(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

// The opening quote is a char: a string literal before a temporary string makes GCC 12 at -O3
// warn falsely of overlapping copies inside operator+ (-Wrestrict).
std::string Quoted(const std::optional<std::string>& text) {
  return text ? '"' + TerminalText(*text) + '"' : "(cannot be read)";
}

}  // namespace

int RunList(const ListOptions& options, CliIo& io, HidPlatform& platform) {
  const std::vector<ListedDevice> devices = ListUpdaterDevices(platform);
  if (devices.empty()) {
    throw CliError(kExitNoDevice, "no device with the updater's USB identifiers (" +
                                      UpdaterIdsText() + ") is present");
  }
  for (const ListedDevice& device : devices) {
    if (options.json) {
      PrintJsonLine(io.out, {{"path", device.path},
                             {"place", TextOrNull(device.place)},
                             {"manufacturer", OptionalText(device.manufacturer)},
                             {"product", OptionalText(device.product)},
                             {"modelCode", Hex(device.modelCode, 4)},
                             {"model", device.modelName},
                             {"access", AccessWord(device.access)}});
      continue;
    }
    io.out << TerminalText(device.path);
    // A system that cannot tell where the device sits (Windows under Wine) leaves it unknown.
    io.out << "  at " << (device.place.empty() ? "an unknown place" : TerminalText(device.place));
    io.out << '\n'
           << "  manufacturer  " << Quoted(device.manufacturer) << '\n'
           << "  product       " << Quoted(device.product) << '\n'
           << "  model         " << device.modelName << " (model code " << Hex(device.modelCode, 4)
           << ")\n"
           << "  access        " << AccessWord(device.access) << '\n';
  }
  for (const ListedDevice& device : devices) {
    if (device.access == InterfaceAccess::kNoPermission) {
      io.err << PermissionAdvice(device.path);
    }
  }
  io.out << std::flush;
  return kExitSuccess;
}

}  // namespace brelmox::cli
