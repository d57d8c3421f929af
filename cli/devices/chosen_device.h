// SPDX-License-Identifier: MIT
#pragma once
// A device a run updates, as its lines, tables and trace files name it.

#include <string>

namespace brelmox::cli {

struct ChosenDevice {
  std::string path;
  std::string place;    // may be empty: the path then names the device
  std::string product;  // the HID product string
  std::string model;    // what the tool calls it
  std::string slot;     // the name a station's line gave its place; may be empty
  // The name shown in lines and tables: the slot, else the place, else the path.
  const std::string& Label() const { return !slot.empty() ? slot : place.empty() ? path : place; }
};

}  // namespace brelmox::cli
