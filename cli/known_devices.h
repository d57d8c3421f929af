#pragma once
// The devices the updater knows by name: the flash units in their update mode and the
// wireless trigger in its agency mode. `list` and `doctor` name a device by it, `info` lists
// the ones an image fits.

#include <span>
#include <string>
#include <string_view>

namespace brelmox::cli {

struct KnownDevice {
  std::string_view product;       // the HID product string the device reports
  std::string_view manufacturer;  // a manufacturer string it reports
  std::string_view name;          // what the tool calls it
};

std::span<const KnownDevice> KnownDevices();

// What the tool calls a device with this upper-cased product string: the known device's name,
// else "unknown".
std::string DeviceModelName(std::string_view upperProduct);

}  // namespace brelmox::cli
