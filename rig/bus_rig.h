// SPDX-License-Identifier: MIT
#pragma once
// The simulated bus with one update device, and a front end over it driven as its window thread
// drives it: timers ticked by hand, device notices handed over on the caller's thread, sleeps
// recorded instead of slept. `Front` is what the caller drives (the update session, or the
// dialogs' shell around one); the rig that derives from this one makes it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "rig/notice_queue.h"
#include "rig/report_counter.h"
#include "session/update_session.h"

namespace brelmox::test {

struct DeviceStrings {
  std::u16string product = u"KV874C DFU";
  std::u16string manufacturer = u"Qarvelt";
};

template <typename Front>
class BusRig {
 public:
  BusRig(const BusRig&) = delete;
  BusRig& operator=(const BusRig&) = delete;

  // Puts the device on the bus.
  void Plug() {
    SimDeviceInfo info;
    info.product = deviceStrings.product;
    info.manufacturer = deviceStrings.manufacturer;
    deviceId = bus.Plug(info, device);
  }
  // One tick of a timer, after handing over the notices the window would have received.
  void Tick(int timer) {
    for (const DeviceNotice& notice : notices.Take()) front_->OnDeviceChange(notice);
    front_->OnTimer(timer);
  }
  // Connects the device and loads the image, as a user does before pressing Start.
  void ConnectAndLoad(const std::string& imagePath) {
    Tick(UpdateSession::kDeviceTimer);
    front_->SelectImageFile(imagePath);
    Tick(UpdateSession::kDeviceTimer);
  }
  // Ticks the watchdog until it gives up; false when it did not within a bound of ticks.
  bool TickUntilTimeOut() {
    for (int i = 0; i < 100000; ++i) {
      Tick(UpdateSession::kWatchdogTimer);
      if (front_->Snapshot().outcome == TransferOutcome::kTimedOut) return true;
    }
    return false;
  }

  SimBus bus;
  NoticeQueue notices;
  CountingObserver observer;
  DeviceStrings deviceStrings;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::vector<std::chrono::milliseconds> sleeps;

 protected:
  // `front` is the deriving rig's member, made in its constructor; the bus, the device and
  // everything above outlive it.
  BusRig(std::unique_ptr<Front>& front, DeviceStrings strings, SimUpdateDevice::Timing timing)
      : deviceStrings(std::move(strings)),
        device(std::make_shared<SimUpdateDevice>(timing)),
        front_(front) {}
  ~BusRig() = default;

  // The waits of the window thread, which here is the caller's own.
  std::function<void(std::chrono::milliseconds)> RecordSleeps() {
    return [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
  }

 private:
  std::unique_ptr<Front>& front_;
};

}  // namespace brelmox::test
