#include "platform_choice/platform_session.h"

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/platform/system_platform.h"

namespace brelmox {

namespace {

class SystemSession final : public PlatformSession {
 public:
  SystemSession() : platform_(MakeSystemHidPlatform()) {
    if (!platform_) throw PlatformError("this system offers no USB HID access");
  }
  HidPlatform& Platform() override { return *platform_; }

 private:
  std::unique_ptr<HidPlatform> platform_;
};

std::u16string Widen(const std::string& text) {
  return {text.begin(), text.end()};
}

// A bus with one device that plays the update protocol at the pace of a USB full-speed link,
// so that the demonstration looks like a real update.
class SimulatedSession final : public PlatformSession {
 public:
  explicit SimulatedSession(const SimulatedModel& model)
      : device_(std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed)) {
    bus_.Plug({.manufacturer = Widen(model.manufacturer), .product = Widen(model.product)},
              device_);
  }
  ~SimulatedSession() override { device_->Stop(); }
  HidPlatform& Platform() override { return bus_; }

 private:
  std::shared_ptr<SimUpdateDevice> device_;
  SimBus bus_;
};

}  // namespace

std::unique_ptr<PlatformSession> MakePlatformSession(
    const std::optional<SimulatedModel>& simulate) {
  if (simulate) return std::make_unique<SimulatedSession>(*simulate);
  return std::make_unique<SystemSession>();
}

}  // namespace brelmox
