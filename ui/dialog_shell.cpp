// SPDX-License-Identifier: MIT
#include "ui/dialog_shell.h"

#include <utility>

namespace brelmox {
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
               {.observer = options.observer, .supportLog = options.supportLog, .timers = &host}) {}

void DialogShell::Open() {
  host_.GrowWindow(kMainWindowExtraHeight);
  for (const LayoutStep& step : kMainWindowLayoutSteps) host_.AdjustControl(step);
  words_.ShowInitialWindow();
  session_.Init();
  words_.SetProgressRange(host_.ProgressRange());
  host_.SetWindowTitle(kMainWindowTitle);
}

void DialogShell::OnWake() {
  posted_.ApplyQueued();
  session_.OnWake();
}

void DialogShell::OnTimer(int timerId) {
  posted_.ApplyQueued();
  session_.OnTimer(timerId);
}

void DialogShell::OnStartClicked() {
  // Start's own window calls would otherwise apply a queued device notice while the session holds
  // its lock, and the notice enters the session again.
  posted_.ApplyQueued();
  session_.OnStartClicked();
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

}  // namespace brelmox
