// SPDX-License-Identifier: MIT
#include "ui/win32/dialog_base.h"

namespace brelmox::win32 {
namespace {

// Messages whose result a dialog procedure returns itself; all others go through
// DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

}  // namespace

INT_PTR DialogBase::DoModal(HWND owner) {
  // The object travels as the creation parameter and comes back as the lParam of WM_INITDIALOG. It
  // must outlive the run, which it does because this call returns only after the dialog has ended.
  return DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_), owner,
                         &DialogBase::DialogProc, reinterpret_cast<LPARAM>(this));
}

void DialogBase::EndDialog(INT_PTR result) {
  ::EndDialog(window_, result);
}

INT_PTR CALLBACK DialogBase::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* self = reinterpret_cast<DialogBase*>(lParam);
    // The pointer and window_ are stored before OnInitDialog, which already works through Window()
    // and can cause further messages that need both.
    SetWindowLongPtrA(window, DWLP_USER, lParam);
    self->window_ = window;
    return self->OnInitDialog();
  }
  auto* self = reinterpret_cast<DialogBase*>(GetWindowLongPtrA(window, DWLP_USER));
  if (self == nullptr) return FALSE;  // messages before WM_INITDIALOG
  if (message == WM_NCDESTROY) {
    // The last message of the window's life; Window() is null from here on.
    self->window_ = nullptr;
    return FALSE;
  }

  const MessageResult result = self->Dispatch(message, wParam, lParam);
  if (!result.handled) {
    // Reached only when no row served the command, so a class can take over OK or Cancel with a
    // row of its own.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
      if (LOWORD(wParam) == IDOK) {
        self->OnOK();
        return TRUE;
      }
      if (LOWORD(wParam) == IDCANCEL) {
        self->OnCancel();
        return TRUE;
      }
    }
    return FALSE;
  }
  if (ReturnsResultDirectly(message)) return result.value;
  // TRUE only says that the message was served. A handler's Handled(0) still stores 0 as the
  // result here.
  SetWindowLongPtrA(window, DWLP_MSGRESULT, result.value);
  return TRUE;
}

}  // namespace brelmox::win32
