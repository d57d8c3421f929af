// SPDX-License-Identifier: MIT
#pragma once
// Where a front end finds its devices: the system's HID layer, or with `--simulate` an
// in-memory bus with simulated update devices plugged in, from the start or later.

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "platform_choice/simulated_model.h"

namespace brelmox {

// Owns whatever the platform needs for one run (a bus and its devices, a system layer).
class PlatformSession {
 public:
  virtual ~PlatformSession() = default;
  virtual HidPlatform& Platform() = 0;
};

// The platform cannot be had; the message says why in plain words.
class PlatformError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The simulated platform when `simulate` is set, else the system's. Throws PlatformError when
// the system offers no USB HID access.
std::unique_ptr<PlatformSession> MakePlatformSession(const std::optional<SimulatedModel>& simulate);

// A simulated bus with these devices plugged in, in the order of their arrival (those that
// arrive at once in the order given), each on a port of its own and at the pace of a USB
// full-speed link.
std::unique_ptr<PlatformSession> MakeSimulatedSession(const std::vector<SimulatedDevice>& devices);

}  // namespace brelmox
