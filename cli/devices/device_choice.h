// SPDX-License-Identifier: MIT
#pragma once
// Which present devices a run that updates several takes, by the same rules for `update --all`
// and `station`: a device this user may open and the image fits; every other one is left alone
// with the reason.

#include <optional>
#include <string>

#include "cli/devices/chosen_device.h"
#include "cli/devices/device_listing.h"
#include "image/firmware_image.h"

namespace brelmox::cli {

// The device as the reporter's lines name it.
ChosenDevice RowOf(const ListedDevice& device);

// Why the device is left alone ("this user may not open it"); nullopt when it is to be updated.
std::optional<std::string> WhyLeftAlone(const ListedDevice& device, const FirmwareImage& image);

}  // namespace brelmox::cli
