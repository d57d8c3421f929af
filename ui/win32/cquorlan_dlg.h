// SPDX-License-Identifier: MIT
#pragma once
// The main window on Win32: dialog template 102 over the toolkit-free MainDialogLogic. It gives
// the logic the window as WindowPort and DeviceNoticeReceiver, runs the three timers, forwards
// clicks and device notices, and keeps the look the template and the layout steps give it.
//
// Threads. WindowPort calls and device notices go through a PostedWindow: made on the window
// thread they apply at once; made on the link's workers (status text, progress) or any other
// thread they are queued and handed to the window thread by a posted message, and the caller
// never waits for the window thread.

#include <windows.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "hid/platform/hid_platform.h"
#include "ui/main_dialog_logic.h"
#include "ui/posted_window.h"
#include "ui/win32/dialog_base.h"
#include "ui/window_port.h"

namespace brelmox::win32 {

struct MainWindowOptions {
  // Chooses the image file in place of the open-file dialog (tests); empty: the dialog.
  std::function<std::optional<std::string>()> chooseFile;
  // The folder the open-file dialog starts in; empty: the dialog's own choice.
  std::string browseDirectory;
  MainDialogOptions logic;
};

class CQuorlanDlg : public DialogBase {
 public:
  explicit CQuorlanDlg(HidPlatform& platform, MainWindowOptions options = {});
  // The link is closed and its workers have ended before anything else goes away.
  ~CQuorlanDlg() override;

  MainDialogSnapshot Snapshot() const { return logic_.Snapshot(); }

 protected:
  BOOL OnInitDialog() override;
  void EndDialog(INT_PTR result) override;
  MessageResult Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct MainWindowTable;

  void InitControls();
  void LayoutControls();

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

  std::optional<std::string> ChooseFileWithDialog();

  // The controls themselves, changed at once; the PostedWindow calls them on the window thread.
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

  const MainWindowOptions options_;
  HICON appIcon_;
  HCURSOR handCursor_ = nullptr;
  std::atomic<HWND> postTarget_{nullptr};  // the window while it lives, for other threads
  Screen screen_{*this};
  PostedWindow posted_;
  MainDialogLogic logic_;  // last: it goes first, and it may call into the above
};

}  // namespace brelmox::win32
