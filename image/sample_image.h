// SPDX-License-Identifier: MIT
#pragma once
// The sample image of the simulated demonstration: a made-up payload in an image file that fits
// the simulated device, so that a newcomer can watch a whole update without hardware. The
// desktop dialog writes one for `--simulate`; the build ships the KV874C one (res/).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace brelmox {

struct SampleImage {
  std::string fileName;  // "sample-<model>.dfu"
  std::vector<std::uint8_t> bytes;
};

// The sample image for the device with this HID product string. A flash unit in its update
// mode ("<model> DFU") gets an image named after its model, the trigger in agency mode one for
// the KV731C flash it relays to.
SampleImage MakeSampleImage(std::string_view product);

}  // namespace brelmox
