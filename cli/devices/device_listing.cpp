// SPDX-License-Identifier: MIT
#include "cli/devices/device_listing.h"

#include "cli/text/hex_text.h"
#include "cli/text/text_encoding.h"
#include "image/device_table.h"

namespace brelmox::cli {

// Devices are found by asking each present interface for its identifiers and describing those that
// match. ListUpdaterDevices hands each path to LookAtInterface, which reads the strings, derives
// the model from them and then probes access. An interface that cannot be queried and one with
// other identifiers both yield no device; only the queried flag tells them apart.
std::string UpdaterIdsText() {
  return Hex(kUpdaterVendorId, 4) + ":" + Hex(kUpdaterProductId, 4);
}

namespace {

// Nullopt stays nullopt, so a string that could not be read remains distinct from an empty one.
std::optional<std::string> ToText(const std::optional<std::u16string>& text) {
  if (!text) return std::nullopt;
  return Utf16ToUtf8(*text);
}

// The strings through a handle with no access rights where the system allows it, else through
// a read handle (which needs the rights).
void ReadStrings(HidPlatform& platform, ListedDevice& device) {
  for (bool readHandle : {false, true}) {
    const PlatformHandle handle =
        readHandle ? platform.OpenForRead(device.path) : platform.OpenQuery(device.path);
    if (handle == kNoHandle) continue;
    device.manufacturer = ToText(platform.GetManufacturerString(handle));
    device.product = ToText(platform.GetProductString(handle));
    device.serial = ToText(platform.GetSerialNumberString(handle));
    if (device.serial && device.serial->empty()) device.serial.reset();
    platform.CloseHandle(handle);
    // A serial number alone does not end the search: the read handle is then tried too, and if it
    // opens, its answers replace all three strings.
    if (device.manufacturer || device.product) return;
  }
}

}  // namespace

InterfaceLook LookAtInterface(HidPlatform& platform, const std::string& path) {
  const PlatformHandle query = platform.OpenQuery(path);
  if (query == kNoHandle) return {};
  const std::optional<HidAttributes> attributes = platform.GetAttributes(query);
  // Closed before the identifiers are judged, so that no return below leaks the handle.
  platform.CloseHandle(query);
  if (!attributes || attributes->vendorId != kUpdaterVendorId ||
      attributes->productId != kUpdaterProductId) {
    return {.queried = true, .device = std::nullopt};
  }
  ListedDevice device;
  device.path = path;
  device.place = platform.BusPlace(path);
  ReadStrings(platform, device);
  // Upper-cased copies serve the model lookup only; the device keeps its strings as reported.
  const std::string product = UpperCased(device.product.value_or(""));
  const std::string manufacturer = UpperCased(device.manufacturer.value_or(""));
  device.modelCode = ModelCodeForDevice(product, manufacturer);
  device.modelName = DeviceModelName(product);
  device.access = platform.ProbeAccess(path);
  return {.queried = true, .device = std::move(device)};
}

std::vector<ListedDevice> ListUpdaterDevices(HidPlatform& platform) {
  std::vector<ListedDevice> devices;
  for (const std::string& path : platform.EnumeratePresentInterfaces()) {
    if (InterfaceLook look = LookAtInterface(platform, path); look.device) {
      devices.push_back(std::move(*look.device));
    }
  }
  return devices;
}

bool NamesDevice(HidPlatform& platform, const std::string& path, const std::string& wanted) {
  // The place is empty when the system cannot tell it, so without the test for an empty `wanted`,
  // "" would name every such device.
  return path == wanted || (!wanted.empty() && platform.BusPlace(path) == wanted);
}

const char* AccessWord(InterfaceAccess access) {
  switch (access) {
    case InterfaceAccess::kOpenable:
      return "openable";
    case InterfaceAccess::kNoPermission:
      return "no permission";
    case InterfaceAccess::kAbsent:
      return "absent";
    case InterfaceAccess::kOtherError:
      // Leaves the switch so that the return below serves this case and also any value outside the
      // enumerators.
      break;
  }
  return "error";
}

}  // namespace brelmox::cli
