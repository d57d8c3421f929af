// SPDX-License-Identifier: MIT
#include "ui/dialog_shell.h"

#include <utility>

namespace brelmox {
DialogShell::DialogShell(HidPlatform& platform, MainWindow& screen, DialogHost& host,
                         std::function<void()> wake, MainDialogOptions options)
    : host_(host),
      posted_(
          screen, [this](const DeviceNotice& notice) { session_.OnDeviceChange(notice); },
          std::move(wake)),
      words_(posted_),
      link_(platform, posted_, std::move(options.sleep)),
      session_(link_, {&words_, &updateEndWatch_, options.events},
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
  if (session_.Updating()) {
    updateEndWatch_.Began();
    FocusOnProgress();
  }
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

bool DialogShell::ConfirmClose() {
  if (closeAgreed_) return true;
  if (questionUp_) return false;  // a second request while the question is up waits for it
  if (!session_.Updating()) return true;
  questionUp_ = true;
  closeAgreed_ = host_.AskYesNo(kCloseQuestion);
  questionUp_ = false;
  return closeAgreed_;
}

void DialogShell::OnCloseBox() {
  session_.OnClose();
}

void DialogShell::End() {
  session_.End();
}

namespace {

bool IsButton(int controlId) {
  return controlId == control::kBrowse || controlId == control::kStart ||
         controlId == control::kAbout;
}

}  // namespace

void DialogShell::FocusOnProgress() {
  const int focused = host_.FocusedControl();
  if (focused == 0 || IsButton(focused)) host_.FocusControl(control::kProgressBar);
}

void DialogShell::UpdateEndWatch::OnButtons(const ButtonStates& buttons) {
  if (buttons.updating) {
    // Another button may have taken the focus between Start and this refresh.
    shell_.FocusOnProgress();
    return;
  }
  // Without a device Start keeps the state the update left it in: off.
  const bool startOn = buttons.matched && buttons.start;
  if (!returnFocus_ || (!startOn && !buttons.browse)) return;
  returnFocus_ = false;
  const int focused = shell_.host_.FocusedControl();
  if (focused == 0 || focused == control::kProgressBar || focused == control::kStatusLine ||
      IsButton(focused)) {
    shell_.host_.FocusControl(startOn ? control::kStart : control::kBrowse);
  }
}

void DialogShell::UpdateEndWatch::OnUpdateEnded(TransferOutcome /*outcome*/) {
  // Possibly on a link worker: the window thread withdraws the question, in order with the
  // window's calls.
  shell_.posted_.Post([&shell = shell_] {
    if (shell.questionUp_) shell.host_.WithdrawQuestion();
  });
}

}  // namespace brelmox
