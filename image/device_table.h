// SPDX-License-Identifier: MIT
#pragma once
// The devices the updater knows: one row each, with what the device reports over USB, its model
// code, the protocol mode its update runs in, what the tool calls it and whether `--simulate`
// may plug it in. Every part of the program reads its device facts from here.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "protocol/protocol_mode.h"
#include "protocol/updater_ids.h"

namespace brelmox {

// The manufacturer string of the maker's own devices (upper-cased), its brand word.
inline constexpr std::string_view kBrand = "QARVELT";
// The trigger's product string in agency mode: it relays the image and gets no reset packet.
inline constexpr std::string_view kAgencyProduct = "USE CUSTOM HID";

// Names a model on the image side and on the device side. 0 on the image side means the
// image's name is not in the table; the device side never gives 0.
using ModelCode = std::uint32_t;

struct DeviceRow {
  std::string_view product;       // the HID product string the device reports (upper-cased)
  std::string_view manufacturer;  // a manufacturer string it reports
  // Its model code; none for the trigger, whose code follows from its manufacturer string.
  std::optional<ModelCode> code;
  // The protocol mode of its updates; none for the trigger, where the image's model picks it.
  std::optional<ProtocolMode> mode;
  std::string_view name;      // what the tool calls it
  std::string_view simulate;  // the MODEL of `--simulate=MODEL` that plugs it in; empty: none
};

std::span<const DeviceRow> DeviceRows();

// The row of the device with this upper-cased product string, or null.
const DeviceRow* FindDeviceRow(std::string_view upperProduct);

// What the tool calls a device with this upper-cased product string: the row's name, else
// "unknown".
std::string DeviceModelName(std::string_view upperProduct);

}  // namespace brelmox
