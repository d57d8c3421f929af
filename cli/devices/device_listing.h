// SPDX-License-Identifier: MIT
#pragma once
// The present devices with the updater's identifiers, as `list`, `doctor` and `update` report
// them: path, strings, model and whether this user may open them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "image/model_table.h"

namespace brelmox::cli {

// The updater's USB identifiers as the tool names them: "0x2F7A:0x2F7A".
std::string UpdaterIdsText();

struct ListedDevice {
  std::string path;
  std::string place;  // bus and port chain ("1-2.3"); empty when the system cannot tell
  // As the device reports them (UTF-8); nullopt when they cannot be read.
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  std::optional<std::string> serial;  // for the station's record; nullopt also when empty
  ModelCode modelCode = 0;            // from the upper-cased strings, as the link derives it
  std::string modelName;              // "KV874C flash unit", ..., "unknown"
  InterfaceAccess access = InterfaceAccess::kAbsent;
};

// What the interface at `path` is: `queried` false when not even its identifiers could be read
// (it may be gone); `device` only when the identifiers are the updater's.
struct InterfaceLook {
  bool queried = false;
  std::optional<ListedDevice> device;
};
InterfaceLook LookAtInterface(HidPlatform& platform, const std::string& path);

// Every present interface whose vendor and product id are the updater's, in enumeration order.
// Needs no access rights to find a device: only its strings may then be missing.
std::vector<ListedDevice> ListUpdaterDevices(HidPlatform& platform);

// Whether `wanted`, as given to `update --device`, names the interface at `path`: its path, or
// its place on the bus.
bool NamesDevice(HidPlatform& platform, const std::string& path, const std::string& wanted);

// "openable", "no permission", "absent", "error".
const char* AccessWord(InterfaceAccess access);

}  // namespace brelmox::cli
