// SPDX-License-Identifier: MIT
#include "platform_choice/simulated_model.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "image/device_table.h"
#include "image/model_table.h"

namespace brelmox {

// Reads the text of --simulate into devices and explains what it cannot read. ReadSimulatedDevices
// cuts the text at commas and has each part read as a model, an optional fault and an optional
// time; ParseSimulatedDevices and ParseSimulatedDevice are narrower views of that one reader, so
// they accept no text that it refuses. Models come from the device table and fault names from
// kFaultNames, and the lists of choices are built from the same tables.
std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text) {
  const std::string wanted = UpperCased(text);
  for (const DeviceRow& device : DeviceRows()) {
    if (device.simulate.empty()) continue;
    // The text is upper-cased but the product string is compared as it stands, so a product with
    // lower-case letters can be reached only through its `simulate` name.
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
// The order here is the order in which help and error texts list the faults. kNone has no name: it
// is what a device gets when no ':' follows its model.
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
  // Seven digits are enough for the limit of 1000000 and keep the sums below far from overflow.
  // The digit test passes an empty part, so "5." needs the test of its own at the end; ".5" fails
  // on the empty whole part.
  if (whole.empty() || whole.size() > 7 || !digits(whole) || !digits(decimals) ||
      decimals.size() > 3 || (point != std::string_view::npos && decimals.empty())) {
    return std::nullopt;
  }
  std::int64_t ms = 0;
  for (const char c : whole) ms = ms * 10 + (c - '0');
  ms *= 1000;
  // The first decimal is worth 100 ms, the next 10, the third 1: "2.5" gives 2000 + 5 * 100 =
  // 2500.
  std::int64_t scale = 100;
  for (const char c : decimals) {
    ms += (c - '0') * scale;
    scale /= 10;
  }
  // Tested on the total, so "1000000" passes and "1000000.001" does not.
  if (ms > std::int64_t{1'000'000} * 1000) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

}  // namespace

namespace {

std::string Quoted(std::string_view text) {
  return '"' + std::string(text) + '"';
}

// One device of a --simulate value, or why it names none.
SimulatedDevicesRead ReadOneDevice(std::string_view part) {
  SimulatedDevice device;
  if (part.empty()) return {{}, "no model named; choose one of " + SimulatedModelChoices()};
  if (const std::size_t at = part.find('@'); at != std::string_view::npos) {
    const std::string_view seconds = part.substr(at + 1);
    const std::optional<std::chrono::milliseconds> arrival = ParseArrival(seconds);
    if (!arrival) {
      return {{},
              "the time " + Quoted(seconds) +
                  " is not a number of seconds from 0 to 1000000, to the millisecond at most"};
    }
    device.arrival = *arrival;
    part = part.substr(0, at);
  }
  const std::size_t colon = part.find(':');
  const std::string_view modelName = part.substr(0, colon);
  const std::optional<SimulatedModel> model = ParseSimulatedModel(modelName);
  if (!model) {
    return {{},
            "unknown model " + Quoted(modelName) + "; choose one of " + SimulatedModelChoices()};
  }
  device.model = *model;
  // A colon calls for a fault: "KV874C:" is refused, as the empty name matches no entry.
  if (colon != std::string_view::npos) {
    const std::string_view faultName = part.substr(colon + 1);
    const std::string wanted = UpperCased(faultName);
    const auto* found =
        std::find_if(std::begin(kFaultNames), std::end(kFaultNames),
                     [&](const FaultName& f) { return UpperCased(f.name) == wanted; });
    if (found == std::end(kFaultNames)) {
      return {{},
              "unknown fault " + Quoted(faultName) + "; choose one of " + SimulatedFaultChoices()};
    }
    device.fault = found->fault;
  }
  return {{device}, {}};
}

}  // namespace

SimulatedDevicesRead ReadSimulatedDevices(std::string_view text) {
  // Noted before the loop, which shortens `text`: at the last part no comma is left to tell.
  const bool several = text.find(',') != std::string_view::npos;
  SimulatedDevicesRead read;
  for (std::size_t number = 1;; ++number) {
    const std::size_t comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    SimulatedDevicesRead one = ReadOneDevice(part);
    if (!one.refusal.empty()) {
      // With several devices the bad one is named, not the whole list.
      if (several) {
        one.refusal = "device " + std::to_string(number) + ", " + Quoted(part) + ": " + one.refusal;
      }
      // A refused part carries no devices, so those read before it are dropped and the caller
      // never gets half a list.
      return one;
    }
    read.devices.push_back(one.devices.front());
    // Leaving only after a part without a comma means that "trigger," has an empty second part,
    // which is refused.
    if (comma == std::string_view::npos) return read;
    text.remove_prefix(comma + 1);
  }
}

std::optional<std::vector<SimulatedDevice>> ParseSimulatedDevices(std::string_view text) {
  SimulatedDevicesRead read = ReadSimulatedDevices(text);
  if (!read.refusal.empty()) return std::nullopt;
  return std::move(read.devices);
}

std::optional<SimulatedDevice> ParseSimulatedDevice(std::string_view text) {
  std::optional<std::vector<SimulatedDevice>> devices = ParseSimulatedDevices(text);
  // One device, there from the start: a window shows one unit and plugs in none later.
  if (!devices || devices->size() != 1 || devices->front().arrival.count() != 0) {
    return std::nullopt;
  }
  return devices->front();
}

// With 19 data packets to a page, 57 = 3 * 19 is the third page's answer, 38 = 2 * 19 the
// second's, and 50 falls among the third page's packets (39 to 57). The 0 of kNone is also the
// header's number, so callers must look at the fault before they use the result.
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
