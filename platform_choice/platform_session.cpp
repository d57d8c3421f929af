// SPDX-License-Identifier: MIT
#include "platform_choice/platform_session.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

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
// that the demonstration looks like a real update. Devices with a later arrival are plugged in
// by a thread of the session's own at their time on the bus's clock, which starts here.
class SimulatedSession final : public PlatformSession {
 public:
  explicit SimulatedSession(std::vector<SimulatedDevice> devices)
      : start_(std::chrono::steady_clock::now()) {
    std::stable_sort(
        devices.begin(), devices.end(),
        [](const SimulatedDevice& a, const SimulatedDevice& b) { return a.arrival < b.arrival; });
    auto later = std::find_if(devices.begin(), devices.end(),
                              [](const SimulatedDevice& d) { return d.arrival.count() > 0; });
    for (auto it = devices.begin(); it != later; ++it) Plug(*it);
    if (later != devices.end()) {
      arrivals_ =
          std::thread([this, rest = std::vector(later, devices.end())] { PlugLater(rest); });
    }
  }
  ~SimulatedSession() override {
    {
      std::lock_guard lock(mutex_);
      ending_ = true;
    }
    ending_changed_.notify_all();
    if (arrivals_.joinable()) arrivals_.join();
    for (const auto& device : devices_) device->Stop();
  }
  HidPlatform& Platform() override { return bus_; }

 private:
  void Plug(const SimulatedDevice& device) {
    auto played = std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed);
    played->SetFaults(FaultsOf(device.fault));
    bus_.Plug(
        {.manufacturer = Widen(device.model.manufacturer), .product = Widen(device.model.product)},
        played);
    std::lock_guard lock(mutex_);
    devices_.push_back(std::move(played));
  }

  void PlugLater(const std::vector<SimulatedDevice>& devices) {
    for (const SimulatedDevice& device : devices) {
      {
        std::unique_lock lock(mutex_);
        if (ending_changed_.wait_until(lock, start_ + device.arrival, [this] { return ending_; })) {
          return;
        }
      }
      Plug(device);
    }
  }

  const std::chrono::steady_clock::time_point start_;
  SimBus bus_;
  std::mutex mutex_;
  std::condition_variable ending_changed_;
  bool ending_ = false;                                    // guarded by mutex_
  std::vector<std::shared_ptr<SimUpdateDevice>> devices_;  // guarded by mutex_ while arriving
  std::thread arrivals_;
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
