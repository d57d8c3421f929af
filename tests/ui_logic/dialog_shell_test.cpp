// SPDX-License-Identifier: MIT
// The shell both dialogs share, over the simulated bus with a host that records what the shell
// asks of the toolkit: the window's opening, the timers, the Browse and About gates, the order
// in which queued calls are applied, and the end.

#include "ui/dialog_shell.h"

#include <gtest/gtest.h>

#include <thread>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "rig/image_files.h"
#include "session/status_texts.h"
#include "tests/support/watched_window.h"

namespace brelmox::test {
namespace {

constexpr int kProgress = UpdateSession::kProgressTimer;
constexpr int kWatchdog = UpdateSession::kWatchdogTimer;
constexpr int kDevice = UpdateSession::kDeviceTimer;

// Records the shell's requests, in order, as text ("wake 20ms", "title Brelmox Updater").
class RecordingHost final : public DialogHost {
 public:
  void WakeAfter(std::chrono::milliseconds delay) override {
    calls.push_back("wake " + std::to_string(delay.count()) + "ms");
  }
  void Sleep() override { calls.push_back("sleep"); }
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
  int FocusedControl() override { return focused; }
  void FocusControl(int controlId) override {
    calls.push_back("focus " + std::to_string(controlId));
    focused = controlId;
  }

  // The question's box: `answer` runs while it is up (the window's posted calls go on
  // meanwhile) and gives the reply, unless the shell withdrew the question first.
  bool AskYesNo(std::string_view question) override {
    calls.push_back("ask " + std::string(question));
    withdrawn = false;
    const bool yes = answer ? answer() : false;
    return !withdrawn && yes;
  }
  void WithdrawQuestion() override {
    calls.push_back("withdraw");
    withdrawn = true;
  }

  std::vector<std::string> calls;
  std::function<bool()> answer;
  bool withdrawn = false;
  int focused = 0;                    // the control with the focus; 0: none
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
  // Idle: the progress and watchdog timers have nothing to do and sleep; the device timer is
  // due in 100 ms.
  expected.insert(expected.end(), {"wake 100ms", "title Brelmox Updater"});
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

// A drop and the program's FILE choose as Browse does, without the file dialog: of several
// dropped files the first; nothing while an update runs, when Browse is disabled.
TEST(DialogShell, ADropAndTheProgramsFileChooseAsBrowseDoes) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  rig.shell->OnTimer(kDevice);
  rig.host.calls.clear();
  TempImage first({"KV874C", 3 * 1024});
  TempImage second({"KV874C", 2 * 1024});
  EXPECT_FALSE(rig.shell->OnFilesDropped({}));
  const std::string dropped[] = {first.path, second.path};
  EXPECT_TRUE(rig.shell->DropAllowed());
  EXPECT_TRUE(rig.shell->OnFilesDropped(dropped));
  EXPECT_EQ(rig.screen.LastText(control::kPathBox), first.path);
  EXPECT_TRUE(rig.shell->ChooseImageFile(second.path));
  EXPECT_EQ(rig.shell->Snapshot().imagePath, second.path);
  EXPECT_TRUE(rig.host.calls.empty());  // no file dialog

  rig.shell->OnTimer(kDevice);
  rig.shell->OnStartClicked();
  ASSERT_TRUE(rig.shell->Snapshot().updating);
  EXPECT_FALSE(rig.shell->DropAllowed());
  EXPECT_FALSE(rig.shell->OnFilesDropped(dropped));
  EXPECT_FALSE(rig.shell->ChooseImageFile(first.path));
  EXPECT_EQ(rig.shell->Snapshot().imagePath, second.path);
  EXPECT_EQ(rig.screen.LastText(control::kPathBox), second.path);
}

// Runs a held update to its end, the window's posted calls applied meanwhile.
void RunHeldUpdateToItsEnd(ShellRig& rig) {
  while (rig.screen.LastText(control::kStatusLine) != status_text::kUpdated) {
    rig.device->ReleaseHeldAnswers();
    rig.shell->ApplyQueued();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Start takes the focus to the progress bar before its refresh turns the buttons off, the
// focus stays there while the update runs, and Start has it back once the update has ended;
// Browse has it when Start stays off (here the device is swapped for one the image does not
// fit).
TEST(DialogShell, TheFocusRestsOnTheProgressBarWhileAnUpdateRunsAndThenReturnsToAButton) {
  for (const bool startStaysOff : {false, true}) {
    SCOPED_TRACE(startStaysOff ? "Start stays off" : "Start comes back");
    ShellRig rig;
    rig.device->SetFaults(HoldingAnswers());
    TempImage image({"KV874C", 3 * 1024});
    rig.ConnectAndLoad(image.path);
    rig.host.focused = control::kStart;
    rig.shell->OnStartClicked();
    EXPECT_EQ(rig.host.focused, control::kProgressBar);
    EXPECT_EQ(rig.screen.IsEnabled(control::kStart), true) << "moved before the refresh";
    rig.shell->OnTimer(kDevice);  // every button off
    EXPECT_EQ(rig.screen.IsEnabled(control::kStart), false);
    EXPECT_EQ(rig.host.focused, control::kProgressBar);
    RunHeldUpdateToItsEnd(rig);
    EXPECT_EQ(rig.host.focused, control::kProgressBar) << "until the buttons are back";
    if (startStaysOff) {
      rig.bus.Unplug(rig.deviceId);
      rig.shell->ApplyQueued();
      SimDeviceInfo otherModel;
      otherModel.product = u"KV317P DFU";
      rig.deviceId = rig.bus.Plug(otherModel, rig.device);
    }
    rig.shell->OnTimer(kDevice);
    EXPECT_EQ(rig.screen.IsEnabled(control::kStart), !startStaysOff);
    EXPECT_EQ(rig.host.focused, startStaysOff ? control::kBrowse : control::kStart);
  }
}

// Where the user has put the focus during the update, it stays when the buttons come back.
TEST(DialogShell, TheFocusTheUserMovedStaysAfterTheUpdate) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.host.focused = control::kStart;
  rig.shell->OnStartClicked();
  rig.shell->OnTimer(kDevice);
  ASSERT_EQ(rig.host.focused, control::kProgressBar);
  rig.host.focused = control::kWebLink;
  RunHeldUpdateToItsEnd(rig);
  rig.shell->OnTimer(kDevice);
  EXPECT_EQ(rig.screen.IsEnabled(control::kStart), true);
  EXPECT_EQ(rig.host.focused, control::kWebLink);
}

// A close asks nothing outside an update; in mid-update it asks, No keeps the window and the
// update, Yes agrees for good (the toolkit's own close path then asks nothing again).
TEST(DialogShell, AClosesInMidUpdateAsksFirst) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.host.calls.clear();
  rig.host.answer = [] { return true; };
  EXPECT_TRUE(rig.shell->ConfirmClose()) << "before the update";
  EXPECT_TRUE(rig.host.calls.empty());

  rig.shell->OnStartClicked();
  rig.host.calls.clear();
  rig.host.answer = [] { return false; };
  EXPECT_FALSE(rig.shell->ConfirmClose());
  EXPECT_EQ(rig.host.calls, std::vector<std::string>{"ask " + std::string(kCloseQuestion)});
  EXPECT_TRUE(rig.shell->Snapshot().updating) << "the update goes on after No";

  rig.host.calls.clear();
  rig.host.answer = [] { return true; };
  EXPECT_TRUE(rig.shell->ConfirmClose());
  EXPECT_TRUE(rig.shell->ConfirmClose()) << "agreed once, asked once";
  EXPECT_EQ(rig.host.calls.size(), 1u);
}

// The update ends while the question is up: the question is withdrawn and the window stays,
// showing how the update ended; the next close asks nothing.
TEST(DialogShell, AnUpdateThatEndsWhileTheQuestionIsUpWithdrawsIt) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.shell->OnStartClicked();
  rig.host.answer = [&] {
    RunHeldUpdateToItsEnd(rig);
    rig.shell->ApplyQueued();
    return true;  // too late: the question was withdrawn
  };
  EXPECT_FALSE(rig.shell->ConfirmClose());
  EXPECT_EQ(rig.host.calls.back(), "withdraw");
  EXPECT_EQ(rig.screen.LastText(control::kStatusLine), status_text::kUpdated);
  rig.host.calls.clear();
  EXPECT_TRUE(rig.shell->ConfirmClose());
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

TEST(DialogShell, EndCancelsTheWakeUpOnceAndClosesTheLink) {
  ShellRig rig;
  rig.shell->OnTimer(kDevice);
  ASSERT_TRUE(rig.shell->Snapshot().connected);
  rig.host.calls.clear();
  rig.shell->End();
  rig.shell->End();
  EXPECT_EQ(rig.host.calls, (std::vector<std::string>{"sleep"}));
  EXPECT_FALSE(rig.shell->Snapshot().connected);
  EXPECT_EQ(rig.bus.OpenHandleCount(), 0u);
  for (int timer : {kProgress, kWatchdog, kDevice}) EXPECT_FALSE(rig.shell->TimerRunning(timer));
}

// The running timers, in the order of their numbers.
std::vector<int> Running(const DialogShell& shell) {
  std::vector<int> running;
  for (int timer : {kProgress, kWatchdog, kDevice}) {
    if (shell.TimerRunning(timer)) running.push_back(timer);
  }
  return running;
}

// One wake-up asked for, at most `ms` from now (the watchdog's first tick, or the device's if it
// comes sooner); the host's other calls (the focus moved) aside.
void ExpectOneWakeWithin(std::vector<std::string> calls, int ms) {
  std::erase_if(calls, [](const std::string& call) { return call.starts_with("focus "); });
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_TRUE(calls[0].starts_with("wake ")) << calls[0];
  EXPECT_LE(std::stoi(calls[0].substr(5)), ms) << calls[0];
}

// While nothing is pending the progress and watchdog timers stay stopped, whatever ticks; a
// Start that begins no transfer (no device, no image) gives them nothing to do either.
TEST(DialogShellTimers, IdleTimersStayStopped) {
  ShellRig rig(false);
  rig.host.calls.clear();
  for (int i = 0; i < 5; ++i) {
    for (int timer : {kProgress, kWatchdog, kDevice}) rig.shell->OnTimer(timer);
  }
  rig.shell->OnStartClicked();
  rig.shell->OnTimer(kDevice);
  EXPECT_EQ(Running(*rig.shell), std::vector<int>{kDevice});
  EXPECT_TRUE(rig.host.calls.empty()) << rig.host.calls.front();
}

// Start begins a transfer and schedules both timers, the watchdog's 20 ms first; they run while
// it does and stop at the first tick that finds nothing left: the progress timer once it has
// drawn the full bar.
TEST(DialogShellTimers, RunWhileAnUpdateRunsAndStopAfterIt) {
  ShellRig rig;
  rig.device->SetFaults(HoldingAnswers());
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.host.calls.clear();
  rig.shell->OnStartClicked();
  ExpectOneWakeWithin(rig.host.calls, 20);
  EXPECT_EQ(Running(*rig.shell), (std::vector<int>{kProgress, kWatchdog, kDevice}));
  for (int i = 0; i < 10; ++i) {
    for (int timer : {kProgress, kWatchdog, kDevice}) rig.shell->OnTimer(timer);
  }
  EXPECT_EQ(Running(*rig.shell), (std::vector<int>{kProgress, kWatchdog, kDevice}));

  // The device answers from here on; what the workers post reaches the screen when the window
  // thread applies it.
  while (rig.screen.LastText(control::kStatusLine) != status_text::kUpdated) {
    rig.device->ReleaseHeldAnswers();
    rig.shell->ApplyQueued();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_FALSE(rig.shell->Snapshot().updating);
  EXPECT_EQ(Running(*rig.shell), (std::vector<int>{kProgress, kWatchdog, kDevice}));
  rig.shell->OnTimer(kWatchdog);  // disarmed when the last page was answered
  EXPECT_EQ(Running(*rig.shell), (std::vector<int>{kProgress, kDevice}));
  rig.shell->OnTimer(kProgress);  // draws the full bar, then has nothing left
  EXPECT_EQ(rig.screen.LastProgress(), 100);
  EXPECT_EQ(Running(*rig.shell), std::vector<int>{kDevice});

  // The next update wakes them again.
  rig.shell->OnTimer(kDevice);
  rig.host.calls.clear();
  rig.shell->OnStartClicked();
  ExpectOneWakeWithin(rig.host.calls, 20);
  EXPECT_EQ(Running(*rig.shell), (std::vector<int>{kProgress, kWatchdog, kDevice}));
}

// The watchdog still gives up on its 101st tick without movement, and sleeps after it; the
// progress timer stops at its next tick, leaving the bar at 0.
TEST(DialogShellTimers, TheWatchdogsBoundIsUnchanged) {
  ShellRig rig;
  // Nothing moves after Start: the header's write never ends and it is never answered.
  SimUpdateDeviceFaults faults;
  faults.noAnswerAt = 0;
  faults.neverEndWriteAt = 0;
  rig.device->SetFaults(faults);
  TempImage image({"KV874C", 3 * 1024});
  rig.ConnectAndLoad(image.path);
  rig.shell->OnStartClicked();
  for (int i = 0; i < 100; ++i) rig.shell->OnTimer(kWatchdog);
  EXPECT_NE(rig.screen.LastText(control::kStatusLine), status_text::kTimeOut);
  EXPECT_TRUE(rig.shell->TimerRunning(kWatchdog));
  rig.shell->OnTimer(kWatchdog);
  EXPECT_EQ(rig.screen.LastText(control::kStatusLine), status_text::kTimeOut);
  EXPECT_FALSE(rig.shell->TimerRunning(kWatchdog));
  rig.shell->OnTimer(kProgress);
  EXPECT_FALSE(rig.shell->TimerRunning(kProgress));
  EXPECT_EQ(rig.screen.LastProgress(), 0);
}

}  // namespace
}  // namespace brelmox::test
