// SPDX-License-Identifier: MIT
#pragma once
// A small modal dialog of our own over user32: a window built from a dialog template in the
// program's resources, whose messages go through one static table per dialog class.
//
// Each class lists its handlers in a MessageTable: a message, or for WM_COMMAND a control id
// and notification code, and the member that serves it. A message that no row serves gets the
// system's default dialog handling, except the standard OK and Cancel commands, which end the
// dialog through OnOK and OnCancel (Enter, Escape, and the close box's Cancel).

#include <windows.h>

#include <array>
#include <cstddef>

namespace brelmox::win32 {

// What a handler gives back: whether it served the message, and the message's result.
struct MessageResult {
  bool handled = false;
  INT_PTR value = 0;
};
inline constexpr MessageResult kNotHandled{};
inline constexpr MessageResult Handled(INT_PTR value = TRUE) {
  return {true, value};
}

class DialogBase {
 public:
  DialogBase(const DialogBase&) = delete;
  DialogBase& operator=(const DialogBase&) = delete;

  // Runs the dialog modally over `owner` (may be null) and returns the value it ended with,
  // or -1 when the window could not be created.
  INT_PTR DoModal(HWND owner);
  HWND Window() const { return window_; }

 protected:
  explicit DialogBase(int templateId) : templateId_(templateId) {}
  virtual ~DialogBase() = default;

  // WM_INITDIALOG. True lets the system give the focus to the first tab stop.
  virtual BOOL OnInitDialog() { return TRUE; }
  // The default OK and Cancel handling: both end the modal run.
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }
  // Ends the modal run; it returns `result` once this message has been handled.
  virtual void EndDialog(INT_PTR result);
  // Serves one message from the class's table.
  virtual MessageResult Dispatch(UINT message, WPARAM wParam, LPARAM lParam) = 0;

 private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  const int templateId_;
  HWND window_ = nullptr;
};

// One row of a dialog class's message table.
template <class Dialog>
struct MessageEntry {
  UINT message;
  int controlId;      // WM_COMMAND only: the control that sends it
  WORD notification;  // WM_COMMAND only: its notification code (BN_CLICKED, STN_CLICKED)
  MessageResult (Dialog::*handler)(WPARAM, LPARAM);
};

// A row for a message other than WM_COMMAND.
template <class Dialog>
constexpr MessageEntry<Dialog> OnMessage(UINT message,
                                         MessageResult (Dialog::*handler)(WPARAM, LPARAM)) {
  return {message, 0, 0, handler};
}
// A row for a click on a button or on a static text that notifies clicks.
template <class Dialog>
constexpr MessageEntry<Dialog> OnClick(int controlId,
                                       MessageResult (Dialog::*handler)(WPARAM, LPARAM)) {
  return {WM_COMMAND, controlId, BN_CLICKED, handler};
}

// Finds the first row that serves the message and runs it.
template <class Dialog, std::size_t N>
MessageResult DispatchByTable(Dialog& dialog, const std::array<MessageEntry<Dialog>, N>& table,
                              UINT message, WPARAM wParam, LPARAM lParam) {
  for (const MessageEntry<Dialog>& entry : table) {
    if (entry.message != message) continue;
    if (message == WM_COMMAND &&
        (LOWORD(wParam) != entry.controlId || HIWORD(wParam) != entry.notification)) {
      continue;
    }
    return (dialog.*entry.handler)(wParam, lParam);
  }
  return kNotHandled;
}

}  // namespace brelmox::win32
