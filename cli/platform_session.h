#pragma once
// Where a run of the tool finds its devices: the system's HID layer, or with `--simulate` an
// in-memory bus with one simulated device. The program and the tests hand RunBrelmox a factory,
// so that tests can put their own bus (plugged and unplugged as they like) under the tool.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

// The device `--simulate[=MODEL]` plugs into the simulated bus.
struct SimulatedModel {
  std::string product;       // HID product string
  std::string manufacturer;  // HID manufacturer string
};

// The model a `--simulate` value names, case ignored: "trigger" (the wireless trigger in agency
// mode), or a flash unit by its product string ("KV874C DFU") or its model ("KV874C"). Nullopt
// for anything else.
std::optional<SimulatedModel> ParseSimulatedModel(std::string_view text);
// The values ParseSimulatedModel takes, for help and error texts.
std::string SimulatedModelChoices();

// Owns whatever the platform needs for one run (a bus and its devices, a system layer).
class PlatformSession {
 public:
  virtual ~PlatformSession() = default;
  virtual HidPlatform& Platform() = 0;
};

// Makes the platform for one run: the simulated one when `simulate` is set, else the system's.
// Throws CliError when it cannot.
using PlatformFactory =
    std::function<std::unique_ptr<PlatformSession>(const std::optional<SimulatedModel>& simulate)>;

}  // namespace brelmox::cli
