// SPDX-License-Identifier: MIT
#pragma once
// The main window on Win32: dialog template 102 over the toolkit-free DialogShell and its update
// session. It draws the session's words (each window item into its control), runs the timers the
// shell asks for, forwards clicks and device notices to it, and keeps the look the template
// gives it.
//
// Threads. Window calls and device notices go through the shell's PostedWindow: made on
// the window thread they apply at once; made on the link's workers (status text, progress) or
// any other thread they are queued and handed to the window thread by a posted message, and
// the caller never waits for the window thread.

#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "hid/platform/hid_platform.h"
#include "session/window_words.h"
#include "ui/dialog_shell.h"
#include "ui/win32/dialog_base.h"
#include "ui/win32/live_regions.h"

namespace brelmox::win32 {

struct MainWindowOptions {
  // Chooses the image file in place of the open-file dialog (tests); empty: the dialog.
  std::function<std::optional<std::string>(const FileDialogRequest&)> chooseFile;
  // False: no timer runs and the owner sends WM_TIMER by hand (tests).
  bool runTimers = true;
  // The folder the open-file dialog starts in; empty: the dialog's own choice.
  std::string browseDirectory;
  // A file to choose as Browse would, once the window is up (the program's FILE).
  std::optional<std::string> openFile;
  MainDialogOptions logic;
};

class CQuorlanDlg : public DialogBase, private MainWindow {
 public:
  explicit CQuorlanDlg(HidPlatform& platform, MainWindowOptions options = {});
  // The link is closed and its workers have ended before anything else goes away.
  ~CQuorlanDlg() override;

  SessionSnapshot Snapshot() const { return shell_.Snapshot(); }

 protected:
  BOOL OnInitDialog() override;
  // Enter that presses no button, and Escape: while an update runs each asks first.
  void OnOK() override;
  void OnCancel() override;
  void EndDialog(INT_PTR result) override;
  MessageResult Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct MainWindowTable;

  // The message table's handlers.
  MessageResult OnSysCommand(WPARAM wParam, LPARAM lParam);
  MessageResult OnPaint(WPARAM wParam, LPARAM lParam);
  MessageResult OnQueryDragIcon(WPARAM wParam, LPARAM lParam);
  MessageResult OnDeviceChange(WPARAM wParam, LPARAM lParam);
  MessageResult OnClose(WPARAM wParam, LPARAM lParam);
  MessageResult OnBrowseClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnStartClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnTimer(WPARAM wParam, LPARAM lParam);
  MessageResult OnLinkClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnAboutClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnCtlColor(WPARAM wParam, LPARAM lParam);
  MessageResult OnSetCursor(WPARAM wParam, LPARAM lParam);
  MessageResult OnPostedCalls(WPARAM wParam, LPARAM lParam);
  MessageResult OnOpenFile(WPARAM wParam, LPARAM lParam);
  MessageResult OnDropFiles(WPARAM wParam, LPARAM lParam);

  // MainWindow: the controls themselves, changed at once; the PostedWindow calls them on the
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
  };

  const MainWindowOptions options_;
  HICON appIcon_;
  HCURSOR handCursor_ = nullptr;
  std::atomic<HWND> postTarget_{nullptr};     // the window while it lives, for other threads
  std::unique_ptr<LiveRegions> liveRegions_;  // the device text and the status line, while the
                                              // window lives
  Host host_{*this};
  DialogShell shell_;  // last: it goes first, and it may call into the above
};

}  // namespace brelmox::win32
