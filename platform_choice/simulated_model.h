// SPDX-License-Identifier: MIT
#pragma once
// The device `--simulate[=MODEL]` plugs into the simulated bus, as both front ends take it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelmox {

struct SimulatedModel {
  std::string product;       // HID product string
  std::string manufacturer;  // HID manufacturer string
};

// The MODEL of a bare `--simulate`.
inline constexpr std::string_view kDefaultSimulatedModel = "KV874C";

// The model a `--simulate` value names, case ignored: "trigger" (the wireless trigger in agency
// mode), or a flash unit by its product string ("KV874C DFU") or its model ("KV874C"). Nullopt
// for anything else.
std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text);
// The values ParseSimulatedModel takes, for help and error texts.
std::string SimulatedModelChoices();

// What a simulated device does wrong early in an update, to show a failure among
// several devices.
enum class SimulatedFault {
  kNone,
  kStall,   // stops answering (its third page goes unanswered)
  kUnplug,  // is unplugged in its third page
  kBadCrc,  // answers its second page with a wrong CRC
};

// The device's report at which the fault strikes, counted from its first (0, the header); each
// page's answer follows its 19th data packet (reports 19, 38, 57, ...). 0 for kNone.
std::size_t FaultReport(SimulatedFault fault);

struct SimulatedDevice {
  SimulatedModel model;
  SimulatedFault fault = SimulatedFault::kNone;
  // How long after the bus is made the device is plugged in; 0: it is there from the start.
  std::chrono::milliseconds arrival{0};
};

// A `--simulate` value naming one device, "MODEL[:FAULT]", as the dialogs and the page take it.
// Nullopt when it names none, several, or one that arrives later.
std::optional<SimulatedDevice> ParseSimulatedDevice(std::string_view text);

// A `--simulate` value naming one or several devices: "MODEL[:FAULT][@SECONDS]", several joined
// by commas, FAULT one of "stall", "unplug", "bad-crc", SECONDS when it is plugged in (a number,
// at most a million, to the millisecond).
struct SimulatedDevicesRead {
  std::vector<SimulatedDevice> devices;  // when nothing is refused
  // Why the value names no devices: the one bad device (by its number and text when there are
  // several) and what is wrong with it, with the choices; empty when it names them all.
  std::string refusal;
};
SimulatedDevicesRead ReadSimulatedDevices(std::string_view text);
// The devices, or nullopt when any part names nothing.
std::optional<std::vector<SimulatedDevice>> ParseSimulatedDevices(std::string_view text);
// The values of FAULT, for help and error texts.
std::string SimulatedFaultChoices();

}  // namespace brelmox
