// SPDX-License-Identifier: MIT
// The two dialog templates as the program's resources hold them, field by field, against the
// one table of ui/dialog_templates.h: window styles, size, font, caption, and every control's
// id, class, styles, extended styles, dialog-unit rectangle and text, in template order.

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: commctrl.h relies on its types.
#include <commctrl.h>

#include <array>
#include <vector>

#include "res/win/resource_ids.h"
#include "tests/win32_gui/dialog_template_reader.h"
#include "ui/dialog_templates.h"

namespace brelmox {
namespace {

using test::DialogTemplate;
using test::TemplateItem;

// Every control is a visible child window; the resource compiler adds both.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;

// A control kind as the resource script writes it: its class and styles.
TemplateItem ResourceItem(const ControlTemplate& control) {
  TemplateItem item;
  item.id = static_cast<DWORD>(control.id);
  item.x = static_cast<short>(control.rect.x);
  item.y = static_cast<short>(control.rect.y);
  item.cx = static_cast<short>(control.rect.width);
  item.cy = static_cast<short>(control.rect.height);
  switch (control.kind) {
    case ControlKind::kPushButton:
      item.className = "Button";
      item.style = kChild | WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::kStatic:
      item.className = "Static";
      item.style = kChild | SS_LEFT;
      break;
    case ControlKind::kFramedStatic:
      item.className = "Static";
      item.style = kChild | SS_LEFT | WS_BORDER;
      break;
    case ControlKind::kLink:
      item.className = "Static";
      item.style = kChild | SS_LEFT | SS_NOTIFY | WS_TABSTOP;
      break;
    case ControlKind::kPathBox:
      item.className = "Edit";
      item.style = kChild | ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_DISABLED;
      break;
    case ControlKind::kProgressBar:
      item.className = "msctls_progress32";
      item.style = kChild | WS_BORDER | PBS_SMOOTH;
      break;
  }
  return item;
}

// The controls of a template table as the resources must hold them.
template <std::size_t N>
std::vector<TemplateItem> ResourceItems(const std::array<ControlTemplate, N>& controls) {
  std::vector<TemplateItem> items;
  for (const ControlTemplate& control : controls) items.push_back(ResourceItem(control));
  return items;
}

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

// The resource script's main window is the table's: same size, same controls in the same
// order, each of its kind's class and styles, with no text of its own.
TEST(Win32DialogTemplates, MainWindow) {
  const auto actual = test::ReadDialogTemplate(IDD_MAIN_WINDOW);
  ASSERT_TRUE(actual.has_value());
  DialogTemplate expected;
  expected.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  expected.exStyle = WS_EX_APPWINDOW;
  expected.cx = kMainWindowSize.width;
  expected.cy = kMainWindowSize.height;
  expected.items = ResourceItems(kMainWindowControls);
  ExpectTemplate(*actual, expected);
}

// The About box likewise; its texts are drawn transparently and carry placeholder texts that
// the box replaces when it opens.
TEST(Win32DialogTemplates, AboutBox) {
  const auto actual = test::ReadDialogTemplate(IDD_ABOUT_BOX);
  ASSERT_TRUE(actual.has_value());
  DialogTemplate expected;
  expected.style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  expected.cx = kAboutBoxSize.width;
  expected.cy = kAboutBoxSize.height;
  expected.caption = "Dialog";
  expected.items = ResourceItems(kAboutBoxControls);
  const std::array<const char*, 4> placeholders{"static", "Static", "Static", ""};
  for (std::size_t i = 0; i < placeholders.size(); ++i) {
    expected.items[i].text = placeholders[i];
    if (kAboutBoxControls[i].kind != ControlKind::kPushButton) {
      expected.items[i].exStyle = WS_EX_TRANSPARENT;
    }
  }
  ExpectTemplate(*actual, expected);
}

}  // namespace
}  // namespace brelmox
