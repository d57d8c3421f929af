// SPDX-License-Identifier: MIT
#pragma once
// The main dialog logic over the simulated bus with one update device, driven like a front end
// drives it: timers ticked by hand, device notices handed over on the test's thread, sleeps
// recorded instead of slept.

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "tests/support/event_log.h"
#include "tests/support/image_files.h"
#include "tests/support/recording_window.h"
#include "ui/main_dialog_logic.h"

namespace brelmox::test {

// A recording window that wakes waiters on every status text.
class WatchedWindow : public RecordingWindow {
 public:
  void SetControlText(int controlId, std::string_view text) override {
    RecordingWindow::SetControlText(controlId, text);
    std::lock_guard lock(mutex_);
    ++changes_;
    changed_.notify_all();
    if (onText) onText(controlId, text);
  }
  // Waits until the status line reads `text`; false when the bound (hang protection only)
  // passed first.
  bool WaitForStatus(std::string_view text,
                     std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return LastText(control::kStatusLine) == text; });
  }
  // Called after each text is recorded, on the caller's thread. Set before the workers run.
  std::function<void(int, std::string_view)> onText;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t changes_ = 0;
};

// Keeps device notices until the test's "window thread" hands them to the logic.
class NoticeQueue : public DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(DeviceNotice notice) override {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
    posted_.notify_all();
  }
  // Waits until a notice is waiting; false when the bound (hang protection only) passed first.
  bool WaitForAny(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, bound, [&] { return !notices_.empty(); });
  }
  std::deque<DeviceNotice> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<DeviceNotice> notices_;
};

// Counts the reports the logic hands to the link and receives from it.
class CountingObserver : public ReportObserver {
 public:
  void OnReport(Direction direction, std::span<const std::uint8_t>,
                std::chrono::steady_clock::time_point) override {
    (direction == Direction::kOut ? out : in).fetch_add(1);
  }
  std::atomic<std::size_t> out{0};
  std::atomic<std::size_t> in{0};
};

struct ImageShape {
  std::string name;
  std::uint32_t payloadBytes;
};

// Writes an image file into a fresh temporary folder and keeps its payload.
class TempImage {
  TempFolder folder_{"brelmox-e2e"};  // declared first: it holds the file written below

 public:
  explicit TempImage(const ImageShape& shape)
      : payload(PositionalPayload(shape.payloadBytes)),
        path(WriteImageFile(folder_ / "image.dfu", {"0.3", shape.name, "V1.0", payload})) {}
  // The payload as the device must hold it: filled to whole pages with 0xFF.
  std::vector<std::uint8_t> PageFilled() const {
    std::vector<std::uint8_t> filled = payload;
    filled.resize((payload.size() + 1023) / 1024 * 1024, 0xFF);
    return filled;
  }

  std::vector<std::uint8_t> payload;
  std::string path;
};

struct DeviceStrings {
  std::u16string product = u"KV874C DFU";
  std::u16string manufacturer = u"Qarvelt";
};

class SimRig {
 public:
  // `plugNow` false: the bus starts empty; Plug() adds the device later.
  explicit SimRig(DeviceStrings strings = {}, bool plugNow = true,
                  SimUpdateDevice::Timing timing = SimUpdateDevice::Timing::kInstant)
      : device(std::make_shared<SimUpdateDevice>(timing)) {
    MainDialogOptions options;
    // The waits run on the window thread, which here is the test's own.
    options.sleep = [this](std::chrono::milliseconds d) { sleeps.push_back(d); };
    options.observer = &observer;
    options.transferEvents = &events;
    options.presenceEvents = &events;
    logic = std::make_unique<MainDialogLogic>(bus, window, notices, std::move(options));
    deviceStrings = std::move(strings);
    if (plugNow) Plug();
    logic->OnInitDialog();
  }
  ~SimRig() {
    if (logic) logic->EndDialog();
    device->Stop();
    logic.reset();
  }

  void Plug() {
    SimDeviceInfo info;
    info.product = deviceStrings.product;
    info.manufacturer = deviceStrings.manufacturer;
    deviceId = bus.Plug(info, device);
  }

  // One tick of a timer, after handing over the notices the window would have received.
  void Tick(int timer) {
    for (const DeviceNotice& notice : notices.Take()) logic->OnDeviceChange(notice);
    logic->OnTimer(timer);
  }
  // Connects the device and loads the image, as a user does before pressing Start.
  void ConnectAndLoad(const std::string& imagePath) {
    Tick(UpdateSession::kDeviceTimer);
    logic->SelectImageFile(imagePath);
    Tick(UpdateSession::kDeviceTimer);
  }
  // Ticks the watchdog until it gives up; false when it did not within a bound of ticks.
  bool TickUntilTimeOut() {
    for (int i = 0; i < 100000; ++i) {
      Tick(UpdateSession::kWatchdogTimer);
      if (logic->Snapshot().outcome == TransferOutcome::kTimedOut) return true;
    }
    return false;
  }
  SimBus bus;
  WatchedWindow window;
  NoticeQueue notices;
  CountingObserver observer;
  EventLog events;
  DeviceStrings deviceStrings;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::unique_ptr<MainDialogLogic> logic;
  std::vector<std::chrono::milliseconds> sleeps;
};

}  // namespace brelmox::test
