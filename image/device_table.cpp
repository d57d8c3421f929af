// SPDX-License-Identifier: MIT
#include "image/device_table.h"

#include <array>

namespace brelmox {
namespace {

// The trigger relays to KV731 flashes; its maker is not the flash maker (a trigger reporting
// the flash maker's name would fit no image).
constexpr std::array<DeviceRow, 6> kDeviceRows{{
    {"KV523LX-III-C DFU", kBrand, 0x0E1E, ProtocolMode::kW, "KV523LX-III-C flash unit",
     "KV523LX-III-C"},
    {"KV523LX-III-N DFU", kBrand, 0x0C1E, ProtocolMode::kW, "KV523LX-III-N flash unit",
     "KV523LX-III-N"},
    {"KV442LX-II DFU", kBrand, 0x0908, ProtocolMode::kW, "KV442LX-II flash unit", "KV442LX-II"},
    {"KV874C DFU", kBrand, 0x3920, ProtocolMode::kW, "KV874C flash unit", "KV874C"},
    {"KV317LX DFU", kBrand, 0xC206, ProtocolMode::kW, "KV317LX flash unit", "KV317LX"},
    {kAgencyProduct, "TRIGGER", std::nullopt, std::nullopt,
     "wireless trigger in agency mode, for KV731 flashes", "trigger"},
}};

}  // namespace

std::span<const DeviceRow> DeviceRows() {
  return kDeviceRows;
}

const DeviceRow* FindDeviceRow(std::string_view upperProduct) {
  for (const DeviceRow& row : kDeviceRows) {
    if (row.product == upperProduct) return &row;
  }
  return nullptr;
}

std::string DeviceModelName(std::string_view upperProduct) {
  const DeviceRow* row = FindDeviceRow(upperProduct);
  return row ? std::string(row->name) : "unknown";
}

}  // namespace brelmox
