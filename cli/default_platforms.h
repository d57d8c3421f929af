#pragma once
// The platforms the real program runs on: the system's HID layer, or with `--simulate` an
// in-memory bus with one simulated update device plugged in.

#include "cli/platform_session.h"

namespace brelmox::cli {

std::unique_ptr<PlatformSession> MakeDefaultPlatform(const std::optional<SimulatedModel>& simulate);

}  // namespace brelmox::cli
