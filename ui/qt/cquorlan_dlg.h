// SPDX-License-Identifier: MIT
#pragma once
// The main window on Qt: builds the controls of template 102, draws the session's words into
// them (each window item into its control), runs the timers the shell asks for and forwards the
// clicks to it. The sequencing lives in DialogShell and the behaviour in the update session.
//
// Threads. Window calls and device notices go through the shell's PostedWindow: made on
// the window thread they apply at once, made on any other thread they are queued, in order,
// and applied on the window thread after a queued Qt invocation; the caller never waits for
// the window thread.

#include <QDialog>
#include <QTimer>
#include <optional>
#include <string>

#include "hid/platform/hid_platform.h"
#include "session/window_words.h"
#include "ui/dialog_shell.h"

class QMessageBox;

namespace brelmox {

struct MainWindowOptions {
  // False: no timer runs and the owner drives OnTimer by hand (tests).
  bool runTimers = true;
  // The folder the file dialog opens in; empty: the dialog's own choice.
  QString browseDirectory;
  // A file to choose as Browse would, once the window's event loop runs (the program's FILE):
  // its bytes as the file system names it.
  std::optional<std::string> openFile;
  MainDialogOptions logic;
};

class CQuorlanDlg : public QDialog, private MainWindow {
  Q_OBJECT

 public:
  explicit CQuorlanDlg(HidPlatform& platform, MainWindowOptions options = {});
  // The link is closed and its workers have ended before any widget goes away.
  ~CQuorlanDlg() override;

  // The window as the session's words and the link's workers reach it, from any thread.
  MainWindow& Window() { return shell_.Window(); }

  // One tick of timer 1, 2 or 3.
  void OnTimer(int timerId) { shell_.OnTimer(timerId); }
  SessionSnapshot Snapshot() const { return shell_.Snapshot(); }

 public slots:
  // Ends the window however it is asked to (Escape, Enter, close box): the link is closed
  // first and the timers stop.
  void done(int result) override;
  // Escape, and the close box through QDialog's own closing: asks first while an update runs.
  void reject() override;

 private slots:
  // What the link's workers posted, applied on the window thread. They reach it by name, so
  // that Qt makes and delivers the call itself and no object of ours crosses threads through
  // Qt's queue, whose locks the thread checker cannot see.
  void ApplyPosted() { shell_.ApplyQueued(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Enter that does not reach a push button ends the window, as Escape does; while an update
  // runs each asks first.
  void keyPressEvent(QKeyEvent* event) override;
  // Files dropped from a file manager choose the first of them as Browse would; the drag is
  // refused while an update runs, as Browse is then.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void CreateControls();
  // Names for screen readers where a control's own text does not say what it is; the
  // captions must have their texts.
  void NameControlsForScreenReaders();
  // MainWindow: the controls themselves, drawn at once; the PostedWindow calls them on the
  // window thread.
  void SetText(WindowItem item, std::string_view text, bool news) override;
  void Enable(WindowItem item, bool enabled) override;
  void SetProgress(int position) override;
  void ShowMessage(std::string_view text) override;
  // The window's part of the shell's sequences: timers, title, layout, the modal boxes.
  class Host final : public DialogHost {
   public:
    explicit Host(CQuorlanDlg& dialog) : dialog_(dialog) {}
    void WakeAfter(std::chrono::milliseconds delay) override;
    void Sleep() override;
    void SetWindowTitle(std::string_view title) override;
    void GrowWindow(int extraHeight) override;
    void AdjustControl(const LayoutStep& step) override;
    int ProgressRange() override;
    std::optional<std::string> ChooseFile(const FileDialogRequest& request) override;
    void ShowAboutBox() override;
    int FocusedControl() override;
    void FocusControl(int controlId) override;
    bool AskYesNo(std::string_view question) override;
    void WithdrawQuestion() override;

   private:
    CQuorlanDlg& dialog_;
    QMessageBox* question_ = nullptr;  // while AskYesNo shows it
  };

  const QString browseDirectory_;
  const bool runTimers_;
  Host host_{*this};
  QTimer wake_;        // the session's one-shot timer
  DialogShell shell_;  // last: it goes before the rest, and it may call into the above
};

}  // namespace brelmox
