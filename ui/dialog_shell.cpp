// SPDX-License-Identifier: MIT
#include "ui/dialog_shell.h"

#include <utility>

namespace brelmox {
namespace {

constexpr auto& kTimers = UpdateSession::kTimers;

// A timer's place in the table above and in the shell's record of running timers.
std::size_t Slot(int timerId) {
  return static_cast<std::size_t>(timerId - 1);
}
static_assert(kTimers[0].id == 1 && kTimers[1].id == 2 && kTimers[2].id == 3);

}  // namespace

DialogShell::DialogShell(HidPlatform& platform, MainWindow& screen, DialogHost& host,
                         std::function<void()> wake, MainDialogOptions options)
    : host_(host),
      focusKeeper_(screen, host),
      posted_(
          focusKeeper_, [this](const DeviceNotice& notice) { session_.OnDeviceChange(notice); },
          std::move(wake)),
      words_(posted_),
      link_(platform, posted_, std::move(options.sleep)),
      session_(link_, {&words_, options.events},
               {.observer = options.observer, .supportLog = options.supportLog}) {}

void DialogShell::Open() {
  host_.GrowWindow(kMainWindowExtraHeight);
  for (const LayoutStep& step : kMainWindowLayoutSteps) host_.AdjustControl(step);
  words_.ShowInitialWindow();
  session_.Init();
  words_.SetProgressRange(host_.ProgressRange());
  StartTimersWithWork();
  host_.SetWindowTitle(kMainWindowTitle);
}

void DialogShell::OnTimer(int timerId) {
  posted_.ApplyQueued();
  session_.OnTimer(timerId);
  // An idle progress or watchdog timer sleeps until Start gives it work again: nothing else
  // arms the watchdog, and progress becomes pending only while a transfer runs or as it ends,
  // which this timer, still running then, sees at its next tick.
  if (timerId != UpdateSession::kDeviceTimer && !session_.TimerHasWork(timerId)) {
    StopTimer(timerId);
  }
}

void DialogShell::OnStartClicked() {
  // Start's own window calls would otherwise apply a queued device notice while the session holds
  // its lock, and the notice enters the session again.
  posted_.ApplyQueued();
  session_.OnStartClicked();
  StartTimersWithWork();
}

void DialogShell::OnBrowseClicked() {
  if (session_.Updating()) return;
  if (const std::optional<std::string> path = host_.ChooseFile(kBrowseRequest)) {
    ChooseImageFile(*path);
  }
}

bool DialogShell::OnFilesDropped(std::span<const std::string> paths) {
  return !paths.empty() && ChooseImageFile(paths.front());
}

bool DialogShell::ChooseImageFile(const std::string& path) {
  return !session_.Updating() && session_.SelectImageFile(path);
}

void DialogShell::OnAboutClicked() {
  if (!session_.Updating()) host_.ShowAboutBox();
}

void DialogShell::OnCloseBox() {
  session_.OnClose();
}

void DialogShell::End() {
  for (const TimerSpec& timer : kTimers) StopTimer(timer.id);
  session_.End();
}

void DialogShell::FocusKeeper::Enable(WindowItem item, bool enabled) {
  const int controlId = ControlOf(item);
  if (!enabled && controlId != control::kInstructions && host_.FocusedControl() == controlId) {
    host_.FocusControl(control::kInstructions);
    parked_ = true;
  }
  screen_.Enable(item, enabled);
  if (enabled && parked_ && (controlId == control::kStart || controlId == control::kBrowse)) {
    // Where the user has put the focus meanwhile, it stays.
    if (host_.FocusedControl() == control::kInstructions) host_.FocusControl(controlId);
    parked_ = false;
  }
}

bool DialogShell::TimerRunning(int timerId) const {
  return timerId >= 1 && Slot(timerId) < running_.size() && running_[Slot(timerId)];
}

void DialogShell::StartTimersWithWork() {
  for (const TimerSpec& timer : kTimers) {
    if (session_.TimerHasWork(timer.id)) StartTimer(timer.id);
  }
}

void DialogShell::StartTimer(int timerId) {
  if (TimerRunning(timerId)) return;
  host_.StartTimer(timerId, kTimers[Slot(timerId)].period);
  running_[Slot(timerId)] = true;
}

void DialogShell::StopTimer(int timerId) {
  if (!TimerRunning(timerId)) return;
  host_.StopTimer(timerId);
  running_[Slot(timerId)] = false;
}

}  // namespace brelmox
