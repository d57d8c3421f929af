// SPDX-License-Identifier: MIT
#pragma once
// The simulated device under the page (`?simulate[=MODEL[:FAULT]]`): the update device's model,
// as the desktop programs simulate it, with the same faults at the same reports. The page's
// JavaScript plays the bus: it hands each written packet here and delivers the answer.

#include <cstddef>
#include <optional>
#include <span>

#include "image/sample_image.h"
#include "platform_choice/simulated_model.h"
#include "protocol/device/update_device_model.h"

namespace brelmox {

class WebSimDevice {
 public:
  explicit WebSimDevice(SimulatedDevice device) : device_(std::move(device)) {}

  const SimulatedModel& Model() const { return device_.model; }
  // The sample image that fits this device.
  SampleImage Sample() const { return MakeSampleImage(device_.model.product); }

  // One written packet: the device's answer, or nullopt when it stays silent. A device unplugged
  // by its fault takes nothing more.
  std::optional<UpdatePacket> OnPacket(std::span<const std::uint8_t, kPacketSize> packet);
  // Whether the unplug fault has struck.
  bool Gone() const { return gone_; }
  // What the device has received, for a check against the file's payload.
  const UpdateDeviceModel& Received() const { return model_; }

 private:
  SimulatedDevice device_;
  UpdateDeviceModel model_;
  std::size_t reports_ = 0;  // reports received so far
  bool gone_ = false;
};

}  // namespace brelmox
