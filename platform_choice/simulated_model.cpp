// SPDX-License-Identifier: MIT
#include "platform_choice/simulated_model.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "image/device_table.h"
#include "image/model_table.h"

namespace brelmox {

std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text) {
  const std::string wanted = UpperCased(text);
  for (const DeviceRow& device : DeviceRows()) {
    if (device.simulate.empty()) continue;
    if (wanted == device.product || wanted == UpperCased(device.simulate)) {
      return SimulatedModel{std::string(device.product), std::string(device.manufacturer)};
    }
  }
  return std::nullopt;
}

std::string SimulatedModelChoices() {
  std::string choices;
  for (const DeviceRow& device : DeviceRows()) {
    if (device.simulate.empty()) continue;
    if (!choices.empty()) choices += ", ";
    choices += device.simulate;
  }
  return choices;
}

namespace {

struct FaultName {
  std::string_view name;
  SimulatedFault fault;
};
constexpr FaultName kFaultNames[] = {{"stall", SimulatedFault::kStall},
                                     {"unplug", SimulatedFault::kUnplug},
                                     {"bad-crc", SimulatedFault::kBadCrc}};

// The SECONDS of "@SECONDS" as a time on the bus's clock: whole seconds up to a million, and
// at most three decimals (a time to the millisecond); nullopt for anything else. Read by hand:
// the page's standard library has no floating-point from_chars, and strtod follows the locale.
std::optional<std::chrono::milliseconds> ParseArrival(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (whole.empty() || whole.size() > 7 || !digits(whole) || !digits(decimals) ||
      decimals.size() > 3 || (point != std::string_view::npos && decimals.empty())) {
    return std::nullopt;
  }
  std::int64_t ms = 0;
  for (const char c : whole) ms = ms * 10 + (c - '0');
  ms *= 1000;
  std::int64_t scale = 100;
  for (const char c : decimals) {
    ms += (c - '0') * scale;
    scale /= 10;
  }
  if (ms > std::int64_t{1'000'000} * 1000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

std::optional<std::vector<SimulatedDevice>> ParseSimulatedDevices(std::string_view text) {
  std::vector<SimulatedDevice> devices;
  for (;;) {
    const std::size_t comma = text.find(',');
    std::string_view part = text.substr(0, comma);
    std::chrono::milliseconds arrival{0};
    if (const std::size_t at = part.find('@'); at != std::string_view::npos) {
      const std::optional<std::chrono::milliseconds> parsed = ParseArrival(part.substr(at + 1));
      if (!parsed) return std::nullopt;
      arrival = *parsed;
      part = part.substr(0, at);
    }
    const std::size_t colon = part.find(':');
    const std::optional<SimulatedModel> model = ParseSimulatedModel(part.substr(0, colon));
    if (!model) return std::nullopt;
    SimulatedDevice device{*model, SimulatedFault::kNone, arrival};
    if (colon != std::string_view::npos) {
      const std::string wanted = UpperCased(part.substr(colon + 1));
      const auto* found =
          std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                       [&](const FaultName& f) { return UpperCased(f.name) == wanted; });
      if (found == std::end(kFaultNames)) return std::nullopt;
      device.fault = found->fault;
    }
    devices.push_back(device);
    if (comma == std::string_view::npos) return devices;
    text.remove_prefix(comma + 1);
  }
}

std::optional<SimulatedDevice> ParseSimulatedDevice(std::string_view text) {
  std::optional<std::vector<SimulatedDevice>> devices = ParseSimulatedDevices(text);
  // One device, there from the start: a window shows one unit and plugs in none later.
  if (!devices || devices->size() != 1 || devices->front().arrival.count() != 0) {
    return std::nullopt;
  }
  return devices->front();
}

std::size_t FaultReport(SimulatedFault fault) {
  switch (fault) {
    case SimulatedFault::kNone:
      return 0;
    case SimulatedFault::kStall:
      return 57;
    case SimulatedFault::kUnplug:
      return 50;
    case SimulatedFault::kBadCrc:
      return 38;
  }
  return 0;
}

std::string SimulatedFaultChoices() {
  std::string choices;
  for (const FaultName& fault : kFaultNames) {
    if (!choices.empty()) choices += ", ";
    choices += fault.name;
  }
  return choices;
}

}  // namespace brelmox
