// SPDX-License-Identifier: MIT
#include "ui/win32/about_update.h"

#include <array>
#include <string>
#include <utility>

#include "res/maker.h"
#include "res/win/resource_ids.h"
#include "session/about_texts.h"
#include "ui/dialog_templates.h"
#include "ui/win32/link_text.h"
#include "ui/win32/screen_scale.h"
#include "ui/win32/transparent_bitmap.h"

namespace brelmox::win32 {

struct AboutBoxTable {
  using D = AboutUpdate;
  static constexpr std::array<MessageEntry<D>, 5> kEntries{{
      OnClick<D>(IDC_ABOUT_WEB_LINK, &D::OnLinkClicked),
      OnMessage<D>(WM_CTLCOLORSTATIC, &D::OnCtlColor),
      OnMessage<D>(WM_PAINT, &D::OnPaint),
      OnClick<D>(IDC_ABOUT_OK, &D::OnOkClicked),
      OnMessage<D>(WM_SETCURSOR, &D::OnSetCursor),
  }};
};

AboutUpdate::AboutUpdate() : DialogBase(IDD_ABOUT_BOX) {}

MessageResult AboutUpdate::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
  return DispatchByTable(*this, AboutBoxTable::kEntries, message, wParam, lParam);
}

BOOL AboutUpdate::OnInitDialog() {
  // The company name's control, wider on both sides around the same centre.
  HWND company = GetDlgItem(Window(), IDC_ABOUT_COMPANY);
  RECT rect{};
  GetWindowRect(company, &rect);
  MapWindowPoints(HWND_DESKTOP, Window(), reinterpret_cast<POINT*>(&rect), 2);
  rect.left -= ScaleToScreen(kAboutCompanyGrowth);
  rect.right += ScaleToScreen(kAboutCompanyGrowth);
  MoveWindow(company, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, TRUE);

  SetDlgItemTextA(Window(), IDC_ABOUT_WEB_LINK, std::string(maker::kWebAddress).c_str());
  SetDlgItemTextA(Window(), IDC_ABOUT_COMPANY, std::string(maker::kCompanyName).c_str());
  SetDlgItemTextA(Window(), IDC_ABOUT_OK, "OK");
  SetWindowTextA(Window(), std::string(about_text::kTitle).c_str());
  SetDlgItemTextA(Window(), IDC_ABOUT_VERSION, std::string(about_text::kVersion).c_str());
  handCursor_ = LoadHandCursor();
  LetKeysPressLink(GetDlgItem(Window(), IDC_ABOUT_WEB_LINK));
  // OK has the focus, though the link is the template's first tab stop.
  SendMessageA(Window(), WM_NEXTDLGCTL,
               reinterpret_cast<WPARAM>(GetDlgItem(Window(), IDC_ABOUT_OK)), TRUE);
  return FALSE;
}

MessageResult AboutUpdate::OnLinkClicked(WPARAM, LPARAM) {
  OpenMakerWebPage();
  return Handled(0);
}

MessageResult AboutUpdate::OnCtlColor(WPARAM deviceContext, LPARAM control) {
  const INT_PTR brush = ColorStatic(Window(), deviceContext, control, IDC_ABOUT_WEB_LINK);
  // The texts marked transparent leave the box's own painting beneath them, so that where a
  // larger dialog font (or a higher DPI) lets them reach into a picture, they do not cut it.
  // Their texts are set once, before the first paint, so nothing needs erasing.
  if (GetWindowLongA(reinterpret_cast<HWND>(control), GWL_EXSTYLE) & WS_EX_TRANSPARENT) {
    SetBkMode(reinterpret_cast<HDC>(deviceContext), TRANSPARENT);
    return Handled(reinterpret_cast<INT_PTR>(GetStockObject(NULL_BRUSH)));
  }
  return Handled(brush);
}

MessageResult AboutUpdate::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC surface = BeginPaint(Window(), &paint);
  for (const auto& [bitmapId, at] :
       {std::pair{IDB_MAKER_LOGO, kLogoAt}, std::pair{IDB_FLASH_UNIT, kFlashUnitAt}}) {
    // Placed and sized for 96 DPI, scaled with the box's font on a screen of more.
    const SIZE size = BitmapSize(bitmapId);
    const POINT topLeft{ScaleToScreen(at.x), ScaleToScreen(at.y)};
    DrawTransparentBitmap(surface, bitmapId,
                          {topLeft.x, topLeft.y, topLeft.x + ScaleToScreen(size.cx),
                           topLeft.y + ScaleToScreen(size.cy)},
                          RGB(255, 255, 255));
  }
  EndPaint(Window(), &paint);
  return Handled(0);
}

MessageResult AboutUpdate::OnOkClicked(WPARAM, LPARAM) {
  EndDialog(0);
  return Handled(0);
}

MessageResult AboutUpdate::OnSetCursor(WPARAM windowUnderMouse, LPARAM) {
  return SetHandOverStatic(windowUnderMouse, handCursor_) ? Handled(TRUE) : kNotHandled;
}

}  // namespace brelmox::win32
