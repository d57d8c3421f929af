#include "cli/known_devices.h"

#include <array>

namespace brelmox::cli {

namespace {

// The trigger relays to KV731 flashes; its maker is not the flash maker (a trigger reporting
// the flash maker's name would fit no image).
constexpr std::array<KnownDevice, 6> kKnownDevices{{
    {"KV523LX-III-C DFU", "QARVELT", "KV523LX-III-C flash unit"},
    {"KV523LX-III-N DFU", "QARVELT", "KV523LX-III-N flash unit"},
    {"KV442LX-II DFU", "QARVELT", "KV442LX-II flash unit"},
    {"KV874C DFU", "QARVELT", "KV874C flash unit"},
    {"KV317LX DFU", "QARVELT", "KV317LX flash unit"},
    {"USE CUSTOM HID", "TRIGGER", "wireless trigger in agency mode, for KV731 flashes"},
}};

}  // namespace

std::span<const KnownDevice> KnownDevices() {
  return kKnownDevices;
}

std::string DeviceModelName(std::string_view upperProduct) {
  for (const KnownDevice& device : kKnownDevices) {
    if (device.product == upperProduct) return std::string(device.name);
  }
  return "unknown";
}

}  // namespace brelmox::cli
