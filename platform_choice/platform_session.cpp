// SPDX-License-Identifier: MIT
#include "platform_choice/platform_session.h"

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/platform/system_platform.h"

namespace brelmox {

namespace {

// Gives a front end its HID platform, either the system's layer or an in-memory bus. The factories
// at the end pick the session, and its constructor does the setup, so a system without HID access
// throws there and no session is returned. Platform() hands out a reference into the session,
// which must therefore outlive its use.
class SystemSession final : public PlatformSession {
 public:
  SystemSession() : platform_(MakeSystemHidPlatform()) {
    if (!platform_) throw PlatformError("this system offers no USB HID access");
  }
  HidPlatform& Platform() override { return *platform_; }

 private:
  std::unique_ptr<HidPlatform> platform_;
};

// Each char becomes one UTF-16 unit with no decoding, so the text is expected to be ASCII.
std::u16string Widen(const std::string& text) {
  return {text.begin(), text.end()};
}

// The faults of SimulatedFault in the device's terms.
SimUpdateDeviceFaults FaultsOf(SimulatedFault fault) {
  SimUpdateDeviceFaults faults;
  switch (fault) {
    case SimulatedFault::kNone:
      break;
    case SimulatedFault::kStall:
      faults.noAnswerAt = FaultReport(fault);
      break;
    case SimulatedFault::kUnplug:
      faults.vanishAt = FaultReport(fault);
      break;
    case SimulatedFault::kBadCrc:
      faults.wrongCrcAt = FaultReport(fault);
      break;
  }
  return faults;
}

// A bus with devices that play the update protocol at the pace of a USB full-speed link, so
// that the demonstration looks like a real update.
class SimulatedSession final : public PlatformSession {
 public:
  explicit SimulatedSession(const std::vector<SimulatedDevice>& devices) {
    for (const SimulatedDevice& device : devices) {
      auto played = std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed);
      // Faults are set before the device goes on the bus, so it is never plugged in without them.
      played->SetFaults(FaultsOf(device.fault));
      bus_.Plug({.manufacturer = Widen(device.model.manufacturer),
                 .product = Widen(device.model.product)},
                played);
      devices_.push_back(std::move(played));
    }
  }
  ~SimulatedSession() override {
    // Runs before any member is destroyed, so the devices are stopped while the bus still exists.
    for (const auto& device : devices_) device->Stop();
  }
  HidPlatform& Platform() override { return bus_; }

 private:
  // Members are destroyed in reverse order, so bus_ goes first and these references outlast it.
  std::vector<std::shared_ptr<SimUpdateDevice>> devices_;
  SimBus bus_;
};

}  // namespace

std::unique_ptr<PlatformSession> MakePlatformSession(
    const std::optional<SimulatedModel>& simulate) {
  // The inner braces make one SimulatedDevice whose fault keeps its default, kNone.
  if (simulate) return MakeSimulatedSession({{*simulate}});
  return std::make_unique<SystemSession>();
}

std::unique_ptr<PlatformSession> MakeSimulatedSession(const std::vector<SimulatedDevice>& devices) {
  return std::make_unique<SimulatedSession>(devices);
}

}  // namespace brelmox
