// SPDX-License-Identifier: MIT
#include "session/window_texts.h"

#include <cstdio>

#include "image/device_table.h"
#include "session/status_texts.h"

namespace brelmox::window_text {

std::string DeviceText(const LinkIdentity& device) {
  if (device.manufacturer == kBrand) return device.manufacturer + '\t' + device.product;
  return std::string(status_text::kConnect);
}

std::string StatusLine(TransferStatus status) {
  if (status == TransferStatus::kUpdating) return std::string(status_text::kUpdating) + "0%";
  return std::string(status_text::For(status));
}

std::string ProgressLine(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  char percent[32];
  // Multiplying by 100.0 makes the division floating point, so 1 of 3 packets reads "33.3" after
  // rounding to a tenth.
  std::snprintf(percent, sizeof percent, "%.1f",
                packetsSent * 100.0 / static_cast<double>(totalPackets));
  return std::string(status_text::kUpdating) + percent + "%";
}

int ProgressPosition(std::uint16_t packetsSent, std::uint16_t totalPackets, int range) {
  // The product is taken before the division, so small shares survive: 1 of 38 packets over a
  // range of 100 gives 2. totalPackets must not be 0 here, since this is an integer division.
  return static_cast<std::int32_t>(packetsSent) * range / totalPackets;
}

}  // namespace brelmox::window_text
