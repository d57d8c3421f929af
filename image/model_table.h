// SPDX-License-Identifier: MIT
#pragma once
// The model table: which model an image and a device are for, whether they fit, the firmware
// text shown for a loaded image and the protocol mode of its transfer.

#include <cstdint>
#include <string>
#include <string_view>

#include "image/device_table.h"
#include "protocol/ascii_case.h"
#include "protocol/protocol_mode.h"

namespace brelmox {

// The device's model code from its product and manufacturer strings, both already
// upper-cased.
ModelCode ModelCodeForDevice(std::string_view product, std::string_view manufacturer);

// The model an image with this upper-cased header name is for, as the window names it
// ("KV442LX-II" for "KV442II"); a name in no row of the table as it is.
std::string ImageModelName(std::string_view upperName);

// The AND rule: an image fits every device whose code carries all the bits of the image's code.
constexpr bool CodesFit(ModelCode image, ModelCode device) {
  return (image & device) == image;
}

struct MatchInput {
  // The name and version slots of the image header as stored: each text ends at its first
  // NUL byte or at the end of the slot.
  std::string_view nameSlot;
  std::string_view versionSlot;
  // The device's upper-cased product string and its model code.
  std::string_view deviceProduct;
  ModelCode deviceModelCode = 0;
};

struct MatchOutput {
  std::string name;  // the upper-cased name
  ModelCode modelCode = 0;
  ProtocolMode mode = ProtocolMode::kW;  // the caller makes this its current mode
  std::string firmwareText;              // what the firmware text control shows for the image
};

// Looks the image up in the model table and returns whether image and device fit. Fills every
// field of `out`.
bool MatchImage(const MatchInput& in, MatchOutput& out);

}  // namespace brelmox
