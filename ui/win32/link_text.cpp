// SPDX-License-Identifier: MIT
#include "ui/win32/link_text.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "res/maker.h"
#include "res/win/resource_ids.h"

namespace brelmox::win32 {
namespace {

constexpr UINT_PTR kLinkSubclass = 1;

bool IsPressKey(WPARAM key) {
  return key == VK_RETURN || key == VK_SPACE;
}

// A focus frame around the link's text, drawn over what the static painted.
void DrawFocusFrame(HWND link) {
  char text[256] = {};
  GetWindowTextA(link, text, sizeof text);
  HDC surface = GetDC(link);
  const HGDIOBJ oldFont =
      SelectObject(surface, reinterpret_cast<HFONT>(SendMessageA(link, WM_GETFONT, 0, 0)));
  RECT frame{};
  GetClientRect(link, &frame);
  DrawTextA(surface, text, -1, &frame, DT_LEFT | DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  RECT client{};
  GetClientRect(link, &client);
  frame.right = std::min(frame.right + 1, client.right);
  frame.bottom = std::min(frame.bottom, client.bottom);
  DrawFocusRect(surface, &frame);
  SelectObject(surface, oldFont);
  ReleaseDC(link, surface);
}

LRESULT CALLBACK LinkProc(HWND link, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                          DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE: {
      const auto* key = reinterpret_cast<const MSG*>(lParam);
      const LRESULT code = DefSubclassProc(link, message, wParam, lParam);
      // Enter and Space reach the link rather than the dialog's default button.
      if (key != nullptr && key->message == WM_KEYDOWN && IsPressKey(key->wParam)) {
        return code | DLGC_WANTMESSAGE;
      }
      return code;
    }
    case WM_KEYDOWN:
      if (IsPressKey(wParam)) {
        SendMessageA(GetParent(link), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(link), STN_CLICKED),
                     reinterpret_cast<LPARAM>(link));
        return 0;
      }
      break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      InvalidateRect(link, nullptr, TRUE);
      break;
    case WM_PAINT: {
      const LRESULT painted = DefSubclassProc(link, message, wParam, lParam);
      if (GetFocus() == link) DrawFocusFrame(link);
      return painted;
    }
    case WM_NCDESTROY:
      RemoveWindowSubclass(link, &LinkProc, kLinkSubclass);
      break;
  }
  return DefSubclassProc(link, message, wParam, lParam);
}

}  // namespace

void LetKeysPressLink(HWND link) {
  SetWindowSubclass(link, &LinkProc, kLinkSubclass, 0);
}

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
