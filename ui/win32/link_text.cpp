// SPDX-License-Identifier: MIT
#include "ui/win32/link_text.h"

#include <shellapi.h>

#include <cstring>
#include <string>

#include "res/maker.h"
#include "res/win/resource_ids.h"

namespace brelmox::win32 {

INT_PTR ColorStatic(HWND dialog, WPARAM deviceContext, LPARAM control, int linkId) {
  // The default handling sets the device context's colours, so it must run before the red is
  // chosen, or it would overwrite it.
  const INT_PTR brush =
      static_cast<INT_PTR>(DefWindowProcA(dialog, WM_CTLCOLORSTATIC, deviceContext, control));
  if (GetDlgCtrlID(reinterpret_cast<HWND>(control)) == linkId) {
    SetTextColor(reinterpret_cast<HDC>(deviceContext), RGB(255, 0, 0));
  }
  return brush;
}

bool SetHandOverStatic(WPARAM windowUnderMouse, HCURSOR hand) {
  char className[80] = {};
  GetClassNameA(reinterpret_cast<HWND>(windowUnderMouse), className, sizeof className);
  // If the class name cannot be read, the buffer stays empty and does not match. Without a cursor
  // the answer is false too, so the system's own cursor is kept.
  if (hand == nullptr || std::strcmp(className, "Static") != 0) return false;
  SetCursor(hand);
  return true;
}

HCURSOR LoadHandCursor() {
  return LoadCursorA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDC_HAND_CURSOR));
}

void OpenMakerWebPage() {
  const std::string url(maker::kWebUrl);
  ShellExecuteA(nullptr, "open", url.c_str(), nullptr, nullptr, SW_SHOW);
}

}  // namespace brelmox::win32
