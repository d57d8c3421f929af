// SPDX-License-Identifier: MIT
// The shell both dialogs share, over the simulated bus with a host that records what the shell
// asks of the toolkit: the window's opening, the timers, the Browse and About gates, the order
// in which queued calls are applied, and the end.

#include "ui/dialog_shell.h"

#include <gtest/gtest.h>

#include <thread>

#include "tests/support/sim_rig.h"

namespace brelmox::test {
namespace {

constexpr int kProgress = MainDialogLogic::kProgressTimer;
constexpr int kWatchdog = MainDialogLogic::kWatchdogTimer;
constexpr int kDevice = MainDialogLogic::kDeviceTimer;

// Records the shell's requests, in order, as text ("start 2 20ms", "title Brelmox Updater").
class RecordingHost final : public DialogHost {
 public:
  void StartTimer(int timerId, std::chrono::milliseconds period) override {
    calls.push_back("start " + std::to_string(timerId) + " " + std::to_string(period.count()) +
                    "ms");
  }
  void StopTimer(int timerId) override { calls.push_back("stop " + std::to_string(timerId)); }
  void SetWindowTitle(std::string_view title) override {
    calls.push_back("title " + std::string(title));
  }
  void GrowWindow(int extraHeight) override {
    calls.push_back("grow " + std::to_string(extraHeight));
  }
  void AdjustControl(const LayoutStep& step) override {
    calls.push_back("adjust " + std::to_string(step.id));
  }
  int ProgressRange() override { return 100; }
  std::optional<std::string> ChooseFile(const FileDialogRequest& request) override {
    calls.push_back("choose " + std::string(request.title));
    return chosen;
  }
  void ShowAboutBox() override { calls.push_back("about"); }

  std::vector<std::string> calls;
  std::optional<std::string> chosen;  // what the file dialog answers; nothing: cancelled
};

struct ShellRig {
  explicit ShellRig(bool plug = true) : device(std::make_shared<SimUpdateDevice>()) {
    MainDialogOptions options;
    options.sleep = [](std::chrono::milliseconds) {};
    shell = std::make_unique<DialogShell>(
        bus, screen, host, [this] { ++wakes; }, std::move(options));
    if (plug) deviceId = bus.Plug({}, device);
    shell->Open();
  }
  ~ShellRig() {
    shell->End();
    device->Stop();
  }
  // Connects, chooses a fitting image, and lets the refresh enable Start.
  void ConnectAndLoad(const std::string& path) {
    shell->OnTimer(kDevice);
    host.chosen = path;
    shell->OnBrowseClicked();
    shell->OnTimer(kDevice);
  }

  SimBus bus;
  WatchedWindow screen;
  RecordingHost host;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::atomic<int> wakes{0};
  std::unique_ptr<DialogShell> shell;
};

SimUpdateDeviceFaults HoldingAnswers() {
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  return faults;
}

TEST(DialogShell, OpensWithTheLayoutThenTheLogicThenTheTimersThenTheTitle) {
  ShellRig rig(false);
  std::vector<std::string> expected = {"grow 30"};
  for (const LayoutStep& step : kMainWindowLayoutSteps) {
    expected.push_back("adjust " + std::to_string(step.id));
  }
  expected.insert(expected.end(),
                  {"start 1 50ms", "start 2 20ms", "start 3 100ms", "title Brelmox Updater"});
  EXPECT_EQ(rig.host.calls, expected);
  // The logic's initialisation came between the layout and the timers.
  EXPECT_EQ(rig.screen.LastText(control::kDeviceText), "disconnect");
}

TEST(DialogShell, BrowseAsksForTheOpenDialogWithItsFiltersAndLoadsTheChoice) {
  ShellRig rig;
  EXPECT_EQ(kBrowseRequest.title, "open");
  const FileFilter filters[] = {
      {" Firmware Files", "*.dfu"}, {"Binary Files", "*.bin"}, {"All Files", "*.*"}};
  ASSERT_EQ(std::size(filters), kBrowseRequest.filters.size());
  for (std::size_t i = 0; i < std::size(filters); ++i) {
    EXPECT_EQ(kBrowseRequest.filters[i].name, filters[i].name);
    EXPECT_EQ(kBrowseRequest.filters[i].pattern, filters[i].pattern);
  }

  rig.shell->OnTimer(kDevice);
  rig.host.calls.clear();
  rig.shell->OnBrowseClicked();  // cancelled
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"choose open"});
  EXPECT_FALSE(rig.screen.LastText(control::kPathBox).has_value());

  TempImage image({"KV874C", 3 * 1024});
  rig.host.chosen = image.path;
  rig.shell->OnBrowseClicked();
  EXPECT_EQ(rig.screen.LastText(control::kPathBox), image.path);
  EXPECT_EQ(rig.shell->Snapshot().imagePath, image.path);
}

// While an update runs neither the file dialog nor the About box opens; before and after, both
// do.
TEST(DialogShell, BrowseAndAboutAreRefusedWhileAnUpdateRuns) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.shell->OnAboutClicked();
  EXPECT_EQ(rig.host.calls.back(), "about");

  rig.shell->OnStartClicked();
  ASSERT_TRUE(rig.shell->Snapshot().updating);
  rig.host.calls.clear();
  rig.shell->OnAboutClicked();
  rig.shell->OnBrowseClicked();
  EXPECT_TRUE(rig.host.calls.empty());
}

// A removal that another thread queued reaches the logic before Start does: no transfer begins
// towards a device that has gone. (Applied later, from inside Start's first window call, the
// removal would enter the logic again while Start holds its lock, and the window would hang.)
TEST(DialogShell, StartAppliesTheQueuedCallsFirst) {
  ShellRig rig;
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  ASSERT_EQ(rig.screen.IsEnabled(control::kStart), true);
  std::thread([&] { rig.bus.Unplug(rig.deviceId); }).join();
  ASSERT_GT(rig.wakes.load(), 0);
  ASSERT_TRUE(rig.shell->Snapshot().connected);  // not applied yet

  rig.shell->OnStartClicked();
  EXPECT_FALSE(rig.shell->Snapshot().connected);
  EXPECT_FALSE(rig.shell->Snapshot().updating);
  EXPECT_FALSE(rig.screen.LastText(control::kStatusLine).has_value());
}

TEST(DialogShell, EndStopsTheRunningTimersOnceAndClosesTheLink) {
  ShellRig rig;
  rig.shell->OnTimer(kDevice);
  ASSERT_TRUE(rig.shell->Snapshot().connected);
  rig.host.calls.clear();
  rig.shell->End();
  rig.shell->End();
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"stop 1", "stop 2", "stop 3"}));
  EXPECT_FALSE(rig.shell->Snapshot().connected);
  EXPECT_EQ(rig.bus.OpenHandleCount(), 0u);
  for (int timer : {kProgress, kWatchdog, kDevice}) EXPECT_FALSE(rig.shell->TimerRunning(timer));
}

}  // namespace
}  // namespace brelmox::test
