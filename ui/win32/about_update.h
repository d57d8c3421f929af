// SPDX-License-Identifier: MIT
#pragma once
// The About box on Win32: dialog template 129 with the maker's logo and a flash unit drawn
// with white as the transparent colour, the program's name and version, the maker's name on
// a wider control and the red web link.

#include <windows.h>

#include "ui/win32/dialog_base.h"

namespace brelmox::win32 {

class AboutUpdate : public DialogBase {
 public:
  AboutUpdate();

  // Where the two pictures are drawn, in client pixels at 96 DPI (scaled on a screen of more).
  static constexpr POINT kLogoAt{10, 10};
  static constexpr POINT kFlashUnitAt{210, 20};

 protected:
  BOOL OnInitDialog() override;
  MessageResult Dispatch(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  friend struct AboutBoxTable;

  MessageResult OnLinkClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnCtlColor(WPARAM wParam, LPARAM lParam);
  MessageResult OnPaint(WPARAM wParam, LPARAM lParam);
  MessageResult OnOkClicked(WPARAM wParam, LPARAM lParam);
  MessageResult OnSetCursor(WPARAM wParam, LPARAM lParam);

  HCURSOR handCursor_ = nullptr;
};

}  // namespace brelmox::win32
