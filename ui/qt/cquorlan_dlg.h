// SPDX-License-Identifier: MIT
#pragma once
// The main window on Qt: builds the controls of template 102, gives MainDialogLogic the window
// as WindowPort and DeviceNoticeReceiver, runs the three timers and forwards the clicks.
// The behaviour itself lives in MainDialogLogic; this class only draws and forwards.
//
// Threads. WindowPort calls and device notices go through a PostedWindow: made on the window
// thread they apply at once, made on any other thread they are queued, in order, and applied on
// the window thread after a queued Qt invocation; the caller never waits for the window thread.

#include <QDialog>
#include <QTimer>

#include "hid/platform/hid_platform.h"
#include "ui/main_dialog_logic.h"
#include "ui/posted_window.h"
#include "ui/window_port.h"

namespace brelmox {

struct MainWindowOptions {
  // False: the three timers are not started and the owner drives OnTimer by hand (tests).
  bool runTimers = true;
  // The folder the file dialog opens in; empty: the dialog's own choice.
  QString browseDirectory;
  MainDialogOptions logic;
};

class CQuorlanDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CQuorlanDlg(HidPlatform& platform, MainWindowOptions options = {});
  // The link is closed and its workers have ended before any widget goes away.
  ~CQuorlanDlg() override;

  // The window as the logic and the link's workers call it, from any thread.
  WindowPort& Port() { return posted_; }

  // One tick of timer 1, 2 or 3.
  void OnTimer(int timerId);
  MainDialogSnapshot Snapshot() const { return logic_.Snapshot(); }

 public slots:
  // Ends the window however it is asked to (Escape, Enter, close box): the link is closed
  // first and the timers stop.
  void done(int result) override;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter that does not reach a push button ends the window, as Escape does.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void CreateControls();
  void LayoutControls();
  void StartTimers();
  void OnBrowseClicked();
  void OnAboutClicked();
  // The controls themselves, drawn at once; the PostedWindow calls them on the window thread.
  class Screen final : public WindowPort {
   public:
    explicit Screen(CQuorlanDlg& dialog) : dialog_(dialog) {}
    void SetControlText(int controlId, std::string_view text) override;
    void EnableControl(int controlId, bool enabled) override;
    void SetProgress(int position) override;
    void ShowMessage(std::string_view text) override;

   private:
    CQuorlanDlg& dialog_;
  };

  const QString browseDirectory_;
  Screen screen_{*this};
  PostedWindow posted_;

  QTimer progressTimer_;
  QTimer watchdogTimer_;
  QTimer deviceTimer_;
  MainDialogLogic logic_;  // last: it goes before the rest, and it may call into the above
};

}  // namespace brelmox
