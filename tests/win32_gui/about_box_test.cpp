// SPDX-License-Identifier: MIT
// The Windows About box opened from the main window: its texts, the wider company name on
// the same centre, both pictures drawn with white as transparent (read back pixel by pixel
// over the dialog's background, which is not white), and the ways to close it.

#include <gtest/gtest.h>

#include <vector>

#include "res/maker.h"
#include "res/win/resource_ids.h"
#include "tests/win32_gui/win32_harness.h"
#include "ui/win32/about_update.h"
#include "ui/win32/transparent_bitmap.h"

namespace brelmox {
namespace {

using test::MainWindowRunner;
using test::WaitUntil;
using win32::TopDown32;

// 32-bit pixels (0x00RRGGBB) of a bitmap resource, top row first.
std::vector<COLORREF> BitmapPixels(int bitmapId, SIZE& size) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId),
                                      IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP info{};
  GetObjectA(bitmap, sizeof info, &info);
  size = {info.bmWidth, info.bmHeight};
  BITMAPINFO format = TopDown32(info.bmWidth, info.bmHeight);
  std::vector<COLORREF> pixels(static_cast<std::size_t>(info.bmWidth * info.bmHeight));
  HDC screen = GetDC(nullptr);
  GetDIBits(screen, bitmap, 0, static_cast<UINT>(info.bmHeight), pixels.data(), &format,
            DIB_RGB_COLORS);
  ReleaseDC(nullptr, screen);
  DeleteObject(bitmap);
  return pixels;
}

// What the box's client area shows now, as 32-bit pixels, top row first.
std::vector<COLORREF> ClientPixels(HWND window, SIZE& size) {
  RECT client{};
  GetClientRect(window, &client);
  size = {client.right, client.bottom};
  HDC source = GetDC(window);
  HDC copy = CreateCompatibleDC(source);
  BITMAPINFO format = TopDown32(size.cx, size.cy);
  void* bits = nullptr;
  HBITMAP target = CreateDIBSection(copy, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(copy, target);
  BitBlt(copy, 0, 0, size.cx, size.cy, source, 0, 0, SRCCOPY);
  GdiFlush();
  const auto* first = static_cast<const COLORREF*>(bits);
  std::vector<COLORREF> pixels(first, first + size.cx * size.cy);
  SelectObject(copy, old);
  DeleteObject(target);
  DeleteDC(copy);
  ReleaseDC(window, source);
  return pixels;
}

// 0x00RRGGBB of a COLORREF (0x00BBGGRR).
COLORREF AsPixel(COLORREF color) {
  return (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
}

HWND OpenAbout(MainWindowRunner& w) {
  w.Click(1015);
  HWND about = w.WaitForOtherWindow();
  // Painted once it is shown; the next paint is complete when this returns.
  RedrawWindow(about, nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return about;
}

TEST(Win32AboutBox, TextsAndTheWiderCompanyName) {
  MainWindowRunner w;
  w.Start();
  HWND about = OpenAbout(w);
  EXPECT_EQ(test::WindowText(about), "ABOUT");
  EXPECT_EQ(test::WindowText(GetDlgItem(about, IDC_ABOUT_WEB_LINK)), maker::kWebAddress);
  EXPECT_EQ(test::WindowText(GetDlgItem(about, IDC_ABOUT_COMPANY)), maker::kCompanyName);
  EXPECT_EQ(test::WindowText(GetDlgItem(about, IDC_ABOUT_VERSION)),
            "Brelmox Updater  Version:1.34");
  EXPECT_EQ(test::WindowText(GetDlgItem(about, IDC_ABOUT_OK)), "OK");
  EXPECT_FALSE(IsWindowEnabled(w.Window()));

  // Position and size converted each on its own, as the system creates the control.
  RECT inTemplate{50, 81, 123, 11};
  MapDialogRect(about, &inTemplate);
  inTemplate.right += inTemplate.left;
  inTemplate.bottom += inTemplate.top;
  RECT company{};
  GetWindowRect(GetDlgItem(about, IDC_ABOUT_COMPANY), &company);
  MapWindowPoints(HWND_DESKTOP, about, reinterpret_cast<POINT*>(&company), 2);
  EXPECT_EQ(company.right - company.left, inTemplate.right - inTemplate.left + 80);
  EXPECT_EQ(company.left + company.right, inTemplate.left + inTemplate.right);
  EXPECT_EQ(company.top, inTemplate.top);
  EXPECT_EQ(company.bottom, inTemplate.bottom);

  GUITHREADINFO focus{};
  focus.cbSize = sizeof focus;
  GetGUIThreadInfo(w.ThreadId(), &focus);
  EXPECT_EQ(focus.hwndFocus, GetDlgItem(about, IDC_ABOUT_OK));

  PostMessageA(GetDlgItem(about, IDC_ABOUT_OK), BM_CLICK, 0, 0);
  WaitUntil([&] { return !IsWindow(about); });
  EXPECT_TRUE(IsWindowEnabled(w.Window()));
}

// The maker's link in the main window and the About box: Tab reaches it, and Enter and Space go
// to it (which clicks it) rather than to the dialog's default button.
TEST(Win32AboutBox, TheMakersLinkIsReachedWithTabAndTakesEnter) {
  MainWindowRunner w;
  w.Start();
  const auto focused = [&] {
    GUITHREADINFO focus{};
    focus.cbSize = sizeof focus;
    GetGUIThreadInfo(w.ThreadId(), &focus);
    return focus.hwndFocus;
  };
  const auto expectTakesPressKeys = [](HWND link) {
    for (WPARAM key : {VK_RETURN, VK_SPACE}) {
      MSG press{link, WM_KEYDOWN, key, 0, 0, {}};
      const auto code = SendMessageA(link, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&press));
      EXPECT_TRUE(code & DLGC_WANTMESSAGE) << key;
    }
  };
  HWND about = OpenAbout(w);
  HWND ok = GetDlgItem(about, IDC_ABOUT_OK);
  WaitUntil([&] { return focused() == ok; });
  PostMessageA(ok, WM_KEYDOWN, VK_TAB, 1);
  HWND link = GetDlgItem(about, IDC_ABOUT_WEB_LINK);
  WaitUntil([&] { return focused() == link; });
  expectTakesPressKeys(link);
  PostMessageA(ok, BM_CLICK, 0, 0);
  WaitUntil([&] { return !IsWindow(about); });
  // The main window's link: its Tab order is a shared scenario (dialog_scenarios_test.cpp).
  expectTakesPressKeys(w.Item(1022));
}

// Where a picture is white the dialog's background shows; everywhere else its own colours,
// pixel by pixel, except where a text control's letters or the button lie over it.
TEST(Win32AboutBox, BothPicturesAreDrawnWithWhiteTransparent) {
  MainWindowRunner w;
  w.Start();
  HWND about = OpenAbout(w);
  const COLORREF background = AsPixel(GetSysColor(COLOR_3DFACE));
  ASSERT_NE(background, 0xFFFFFFu) << "the test needs a dialog background that is not white";

  SIZE clientSize{};
  const std::vector<COLORREF> shown = ClientPixels(about, clientSize);
  std::vector<RECT> controls;
  for (HWND child = GetWindow(about, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect{};
    GetWindowRect(child, &rect);
    MapWindowPoints(HWND_DESKTOP, about, reinterpret_cast<POINT*>(&rect), 2);
    controls.push_back(rect);
  }

  for (const auto& [bitmapId, at] : {std::pair{IDB_MAKER_LOGO, win32::AboutUpdate::kLogoAt},
                                     std::pair{IDB_FLASH_UNIT, win32::AboutUpdate::kFlashUnitAt}}) {
    SCOPED_TRACE(bitmapId);
    SIZE size{};
    const std::vector<COLORREF> picture = BitmapPixels(bitmapId, size);
    int transparent = 0;
    int opaque = 0;
    int wrong = 0;
    for (int y = 0; y < size.cy; ++y) {
      for (int x = 0; x < size.cx; ++x) {
        const POINT p{at.x + x, at.y + y};
        if (p.x >= clientSize.cx || p.y >= clientSize.cy) continue;
        bool underControl = false;
        for (const RECT& rect : controls) underControl = underControl || PtInRect(&rect, p);
        if (underControl) continue;
        const COLORREF own = picture[static_cast<std::size_t>(y * size.cx + x)] & 0xFFFFFF;
        const COLORREF seen = shown[static_cast<std::size_t>(p.y * clientSize.cx + p.x)] & 0xFFFFFF;
        const COLORREF expected = own == 0xFFFFFF ? background : own;
        (own == 0xFFFFFF ? transparent : opaque) += 1;
        if (seen != expected && ++wrong <= 5) {
          ADD_FAILURE() << "at (" << p.x << ", " << p.y << ") " << std::hex << seen
                        << " instead of " << expected;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(transparent, 0);
    EXPECT_GT(opaque, 0);
  }
  PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0);
  WaitUntil([&] { return !IsWindow(about); });
}

// OK, Escape and the close box each close the box and leave the main window as it was.
TEST(Win32AboutBox, OkEscapeAndCloseBoxCloseIt) {
  MainWindowRunner w;
  w.Start();
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    HWND about = OpenAbout(w);
    if (way == 0) PostMessageA(GetDlgItem(about, IDC_ABOUT_OK), BM_CLICK, 0, 0);
    if (way == 1) PostMessageA(about, WM_KEYDOWN, VK_ESCAPE, 0);
    if (way == 2) PostMessageA(about, WM_SYSCOMMAND, SC_CLOSE, 0);
    WaitUntil([&] { return !IsWindow(about); });
    EXPECT_TRUE(IsWindowEnabled(w.Window()));
    EXPECT_TRUE(w.Enabled(1001));
    EXPECT_TRUE(w.Enabled(1015));
    EXPECT_EQ(w.Text(1003), "disconnect");
  }
}

}  // namespace
}  // namespace brelmox
