// SPDX-License-Identifier: MIT
#include "cli/devices/device_choice.h"

#include "cli/files/image_check.h"
#include "protocol/ascii_case.h"

namespace brelmox::cli {

// Turns a listed device into the row that reports name it by, and decides whether a run takes it.
// Access is tested before fit, so a device failing both is reported for its access alone. A
// product string that could not be read counts as empty in both functions.
ChosenDevice RowOf(const ListedDevice& device) {
  return {.path = device.path,
          .place = device.place,
          .product = device.product.value_or(""),
          .model = device.modelName,
          .slot = {}};
}

std::optional<std::string> WhyLeftAlone(const ListedDevice& device, const FirmwareImage& image) {
  if (device.access == InterfaceAccess::kNoPermission) return "this user may not open it";
  if (device.access != InterfaceAccess::kOpenable) {
    return "it cannot be opened (is another program using it?)";
  }
  if (!ImageFitsDevice(image, UpperCased(device.product.value_or("")), device.modelCode)) {
    return "the image (model \"" + image.name + "\") does not fit it";
  }
  return std::nullopt;
}

}  // namespace brelmox::cli
