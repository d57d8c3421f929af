#pragma once
// The device `--simulate[=MODEL]` plugs into the simulated bus, as both front ends take it.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace brelmox
