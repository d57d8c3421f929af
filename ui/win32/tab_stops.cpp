// SPDX-License-Identifier: MIT
#include "ui/win32/tab_stops.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace brelmox::win32 {
namespace {

constexpr UINT_PTR kTabStopsSubclass = 2;
// Eight average characters of the dialog's font.
constexpr int kTabStopDialogUnits = 32;

std::string TextOf(HWND control) {
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextA(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Paint(HWND control) {
  PAINTSTRUCT paint;
  HDC surface = BeginPaint(control, &paint);
  // The colours and the background the dialog gives its static texts.
  auto* brush = reinterpret_cast<HBRUSH>(SendMessageA(GetParent(control), WM_CTLCOLORSTATIC,
                                                      reinterpret_cast<WPARAM>(surface),
                                                      reinterpret_cast<LPARAM>(control)));
  RECT client{};
  GetClientRect(control, &client);
  if (brush != nullptr) FillRect(surface, &client, brush);
  const HGDIOBJ oldFont =
      SelectObject(surface, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
  RECT stop{0, 0, kTabStopDialogUnits, 0};
  MapDialogRect(GetParent(control), &stop);
  const int tabStop = stop.right > 0 ? stop.right : 1;
  const std::string text = TextOf(control);
  int x = 0;
  for (std::size_t begin = 0; begin <= text.size();) {
    const std::size_t tab = std::min(text.find('\t', begin), text.size());
    const std::string_view part(text.data() + begin, tab - begin);
    SIZE extent{};
    GetTextExtentPoint32A(surface, part.data(), static_cast<int>(part.size()), &extent);
    ExtTextOutA(surface, x, 0, ETO_CLIPPED, &client, part.data(), static_cast<UINT>(part.size()),
                nullptr);
    x = (x + extent.cx) / tabStop * tabStop + tabStop;
    begin = tab + 1;
  }
  SelectObject(surface, oldFont);
  EndPaint(control, &paint);
}

LRESULT CALLBACK TabStopsProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                              DWORD_PTR) {
  switch (message) {
    case WM_PAINT:
      Paint(control);
      return 0;
    case WM_NCDESTROY:
      RemoveWindowSubclass(control, &TabStopsProc, kTabStopsSubclass);
      break;
  }
  return DefSubclassProc(control, message, wParam, lParam);
}

}  // namespace

void DrawTabsAtDialogStops(HWND control) {
  SetWindowSubclass(control, &TabStopsProc, kTabStopsSubclass, 0);
}

}  // namespace brelmox::win32
