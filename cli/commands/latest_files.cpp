// SPDX-License-Identifier: MIT
// `update --latest` for one device and `station --latest MODEL`: which of the maker's images
// they write, and its file in the cache.

#include <optional>

#include "cli/commands/catalog_commands.h"
#include "cli/commands/latest_images.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_listing.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

std::string LatestFileForDevice(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  // The devices first: without one, the network is not asked.
  const std::vector<ListedDevice> present = ListUpdaterDevices(platform);
  if (present.empty()) {
    throw CliError(kExitNoDevice, "no device with the updater's USB identifiers (" +
                                      UpdaterIdsText() + "); connect it in its update mode");
  }
  for (const ListedDevice& device : present) {
    if (device.access == InterfaceAccess::kNoPermission) {
      throw CliError(kExitNoDevice, "found a device at " + device.path +
                                        ", but this user may not open it\n" +
                                        PermissionAdvice(device.path));
    }
  }
  LatestImages latest(options.catalog, options.json, io);
  const CatalogEntry* chosen = nullptr;
  for (const ListedDevice& device : present) {
    const CatalogEntry* newest = latest.NewestFitting(device);
    if (newest == nullptr) {
      throw CliError(kExitNoDevice, LatestImages::NoImageText("the " + device.modelName) +
                                        ": the device at " + device.path + " is not updated");
    }
    // Devices that take different images: which one is meant would be a guess.
    if (chosen != nullptr && chosen->sha256 != newest->sha256) {
      throw CliError(kExitUsage, error_code::kConflictingOptions,
                     "the devices present take different images (" + chosen->model + " " +
                         chosen->version + ", " + newest->model + " " + newest->version +
                         "); name one with --device, or update them all with --all");
    }
    chosen = newest;
  }
  return latest.For(present.front())->file;
}

std::string LatestFileForModel(const CatalogSourceOptions& options, const std::string& model,
                               bool json, CliIo& io) {
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);
  LatestImages latest(options, json, io);
  const LatestImage* image = latest.ForModel(model);
  if (image == nullptr) {
    throw CliError(kExitNoDevice,
                   LatestImages::NoImageText(model) + ": the station does not start");
  }
  return image->file;
}

}  // namespace brelmox::cli
