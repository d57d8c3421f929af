// SPDX-License-Identifier: MIT
// The two dialog templates as the program's resources hold them, field by field: window
// styles, font, caption, and every control's id, class, styles, extended styles, dialog-unit
// rectangle and text, in template order.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include <vector>

#include "res/win/resource_ids.h"
#include "tests/win32_gui/dialog_template_reader.h"

namespace brelmox {
namespace {

using test::DialogTemplate;
using test::TemplateItem;

// Every control is a visible child window; the resource compiler adds both.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

void ExpectTemplate(const DialogTemplate& actual, const DialogTemplate& expected) {
  EXPECT_EQ(actual.style, expected.style) << std::hex << actual.style;
  EXPECT_EQ(actual.exStyle, expected.exStyle) << std::hex << actual.exStyle;
  EXPECT_EQ(actual.cx, expected.cx);
  EXPECT_EQ(actual.cy, expected.cy);
  EXPECT_EQ(actual.caption, expected.caption);
  EXPECT_EQ(actual.pointSize, 8);
  EXPECT_EQ(actual.typeface, "MS Shell Dlg");
  ASSERT_EQ(actual.items.size(), expected.items.size());
  for (std::size_t i = 0; i < expected.items.size(); ++i) {
    const TemplateItem& a = actual.items[i];
    const TemplateItem& e = expected.items[i];
    SCOPED_TRACE(e.id);
    EXPECT_EQ(a.id, e.id);
    EXPECT_TRUE(test::SameClass(a.className, e.className)) << a.className;
    EXPECT_EQ(a.style, e.style) << std::hex << a.style;
    EXPECT_EQ(a.exStyle, e.exStyle) << std::hex << a.exStyle;
    EXPECT_EQ(a.x, e.x);
    EXPECT_EQ(a.y, e.y);
    EXPECT_EQ(a.cx, e.cx);
    EXPECT_EQ(a.cy, e.cy);
    EXPECT_EQ(a.text, e.text);
  }
}

TEST(Win32DialogTemplates, MainWindow) {
  const auto actual = test::ReadDialogTemplate(IDD_MAIN_WINDOW);
  ASSERT_TRUE(actual.has_value());
  DialogTemplate expected;
  expected.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  expected.exStyle = WS_EX_APPWINDOW;
  expected.cx = 268;
  expected.cy = 217;
  const DWORD button = kChild | WS_TABSTOP | BS_PUSHBUTTON;
  const DWORD text = kChild | SS_LEFT;
  expected.items = {
      {0, button, 220, 42, 41, 14, 1001, "Button", ""},
      {0, button, 78, 62, 46, 13, 1002, "Button", ""},
      {0, text, 60, 10, 154, 10, 1003, "Static", ""},
      {0, kChild | WS_BORDER | PBS_SMOOTH, 10, 82, 250, 12, 1007, "msctls_progress32", ""},
      {0, text, 10, 98, 151, 12, 1008, "Static", ""},
      {0, text, 11, 9, 37, 10, 1016, "Static", ""},
      {0, kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED, 49, 42, 164, 14,
       1014, "Edit", ""},
      {0, text, 11, 25, 37, 10, 1017, "Static", ""},
      {0, text, 60, 25, 154, 9, 1018, "Static", ""},
      {0, text, 11, 44, 35, 9, 1019, "Static", ""},
      {0, button, 147, 62, 46, 13, 1015, "Button", ""},
      {0, text | WS_BORDER, 10, 113, 250, 79, 1020, "Static", ""},
      {0, text, 22, 200, 139, 9, 1021, "Static", ""},
      {0, text | SS_NOTIFY, 166, 200, 70, 9, 1022, "Static", ""},
  };
  ExpectTemplate(*actual, expected);
}

TEST(Win32DialogTemplates, AboutBox) {
  const auto actual = test::ReadDialogTemplate(IDD_ABOUT_BOX);
  ASSERT_TRUE(actual.has_value());
  DialogTemplate expected;
  expected.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  expected.cx = 218;
  expected.cy = 142;
  expected.caption = "Dialog";
  const DWORD text = kChild | SS_LEFT;
  expected.items = {
      {WS_EX_TRANSPARENT, text | SS_NOTIFY, 73, 97, 71, 11, 1024, "Static", "static"},
      {WS_EX_TRANSPARENT, text, 50, 81, 123, 11, 1025, "Static", "Static"},
      {WS_EX_TRANSPARENT, text, 18, 63, 128, 8, 1027, "Static", "Static"},
      {0, kChild | WS_TABSTOP | BS_PUSHBUTTON, 79, 113, 48, 14, 1031, "Button", ""},
  };
  ExpectTemplate(*actual, expected);
}

}  // namespace
}  // namespace brelmox
