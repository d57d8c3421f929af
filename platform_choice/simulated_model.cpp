// SPDX-License-Identifier: MIT
#include "platform_choice/simulated_model.h"

#include <algorithm>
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

}  // namespace

std::optional<std::vector<SimulatedDevice>> ParseSimulatedDevices(std::string_view text) {
  std::vector<SimulatedDevice> devices;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    const std::size_t colon = part.find(':');
    const std::optional<SimulatedModel> model = ParseSimulatedModel(part.substr(0, colon));
    if (!model) return std::nullopt;
    SimulatedDevice device{*model, SimulatedFault::kNone};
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
  if (!devices || devices->size() != 1) return std::nullopt;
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
