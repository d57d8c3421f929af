// SPDX-License-Identifier: MIT
// The Windows main window over the simulated bus, driven by window messages with its timers
// running: the window as the template and the layout steps give it, and timers that keep
// running behind a message box. The scenarios every dialog shares are in
// dialog_scenarios_test.cpp.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <string>

#include "res/win/resource_ids.h"
#include "tests/win32_gui/dialog_template_reader.h"
#include "tests/win32_gui/win32_harness.h"
#include "ui/main_window_layout.h"
// After windows.h (through the harness), whose types it needs.
#include <dlgs.h>

namespace brelmox {
namespace {

using test::MainWindowRunner;
using test::WaitUntil;

// The window as it opens: its title and size, the controls where the template and the layout
// steps put them.
TEST(Win32MainWindow, OpensAsTheTemplateAndLayoutGiveIt) {
  MainWindowRunner w;
  w.Start();
  HWND window = w.Window();
  EXPECT_EQ(test::WindowText(window), "Brelmox Updater");
  const LONG style = GetWindowLongA(window, GWL_STYLE);
  EXPECT_EQ(style & (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                     WS_THICKFRAME),
            WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_TRUE(GetWindowLongA(window, GWL_EXSTYLE) & WS_EX_APPWINDOW);

  // The client area: the template's size in pixels, 30 pixels taller.
  RECT templateSize{0, 0, 268, 217};
  MapDialogRect(window, &templateSize);
  RECT client{};
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, templateSize.right);
  EXPECT_EQ(client.bottom, templateSize.bottom + 30);

  // The template's controls in their order, laid out in pixels from their dialog units plus
  // the layout's fixed changes.
  const auto dialogTemplate = test::ReadDialogTemplate(IDD_MAIN_WINDOW);
  ASSERT_TRUE(dialogTemplate.has_value());
  HWND child = GetWindow(window, GW_CHILD);
  for (const test::TemplateItem& item : dialogTemplate->items) {
    SCOPED_TRACE(item.id);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(GetDlgCtrlID(child), static_cast<int>(item.id));
    EXPECT_TRUE(test::SameClass(test::ClassOf(child), item.className)) << item.className;
    // The system converts position and size each on its own.
    RECT expected{item.x, item.y, item.cx, item.cy};
    MapDialogRect(window, &expected);
    expected.right += expected.left;
    expected.bottom += expected.top;
    for (const LayoutStep& step : kMainWindowLayoutSteps) {
      if (step.id != static_cast<int>(item.id)) continue;
      expected.left += step.left;
      expected.top += step.top;
      expected.right += step.right;
      expected.bottom += step.bottom;
    }
    RECT actual{};
    GetWindowRect(child, &actual);
    MapWindowPoints(HWND_DESKTOP, window, reinterpret_cast<POINT*>(&actual), 2);
    EXPECT_EQ(actual.left, expected.left);
    EXPECT_EQ(actual.top, expected.top);
    EXPECT_EQ(actual.right, expected.right);
    EXPECT_EQ(actual.bottom, expected.bottom);
    child = GetWindow(child, GW_HWNDNEXT);
  }
  EXPECT_EQ(child, nullptr);

  // The texts and states it opens with are a shared scenario (dialog_scenarios_test.cpp).
  EXPECT_EQ(SendMessageA(w.Item(1007), PBM_GETRANGE, FALSE, 0), 100);

  // With its timers running and no device nor image, nothing asks for a refresh.
  Sleep(300);
  EXPECT_TRUE(w.Enabled(1001));
  EXPECT_FALSE(w.Enabled(1002));
  EXPECT_EQ(w.Text(1003), "disconnect");
}

// The window's timers keep running while a message box is open over it: a device plugged in
// meanwhile is found and shown.
TEST(Win32MainWindow, TimersRunBehindTheMessageBox) {
  const std::string bad = test::WriteImage("bad.dfu", "KV874C", 2, /*corrupt=*/true);
  MainWindowRunner w;
  w.Start();
  w.chosenFile = bad;
  w.Click(1001);
  HWND box = w.WaitForOtherWindow();
  w.Plug();
  WaitUntil([&] { return w.Text(1003) == "QARVELT\tKV874C DFU"; });
  EXPECT_TRUE(IsWindow(box));
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitUntil([&] { return !IsWindow(box); });
}

// Files named in any script, as the program's FILE and dropped as the shell drops them (in
// UTF-16): the window takes the name whole, loads the file and shows the name as it is, read
// back in UTF-16 as the system holds it.
TEST(Win32MainWindow, OpensFilesNamedInAnyScript) {
  for (const std::string name : {"Δοκιμή-固件", "Δοκιμή", "固件", "🔦-flash"}) {
    SCOPED_TRACE(name);
    MainWindowRunner w(/*runTimers=*/false);
    w.openFile = test::WriteImage("file-" + name + ".dfu", "KV874C", 3);
    w.Start();
    WaitUntil([&] { return !w.Snapshot().imagePath.empty(); });
    EXPECT_EQ(w.Snapshot().imagePath, *w.openFile);
    EXPECT_EQ(test::WindowTextUtf8(w.Item(1014)), *w.openFile);
    EXPECT_EQ(w.Text(1018), "KV874C\t2.00");

    const std::string dropped = test::WriteImage("drop-" + name + ".dfu", "KV874C", 4);
    w.Drop({dropped});
    WaitUntil([&] { return w.Snapshot().imagePath != *w.openFile; });
    EXPECT_EQ(w.Snapshot().imagePath, dropped);
    EXPECT_EQ(test::WindowTextUtf8(w.Item(1014)), dropped);
    EXPECT_EQ(w.Snapshot().payloadSize, 4u * 1024);
  }
}

// The program's FILE is chosen once the window is up, as Browse chooses: a fitting image fills
// the path box and the firmware text; a refused one opens Browse's message box over the window.
TEST(Win32MainWindow, ChoosesTheProgramsFileAsBrowseDoes) {
  MainWindowRunner good(/*runTimers=*/false);
  good.openFile = test::WriteImage("good.dfu", "KV874C", 3);
  good.Start();
  WaitUntil([&] { return good.Text(1014) == *good.openFile; });
  EXPECT_EQ(good.Text(1018), "KV874C\t2.00");

  MainWindowRunner bad(/*runTimers=*/false);
  bad.openFile = test::WriteImage("bad.dfu", "KV874C", 2, /*corrupt=*/true);
  bad.Start();
  // The box that says why, among the thread's windows.
  HWND box = nullptr;
  WaitUntil([&] {
    for (HWND window : test::WindowsOfThread(bad.ThreadId())) {
      for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (window != bad.Window() &&
            test::WindowText(child).starts_with("unsupport file-4.\nThe stored CRC 0x")) {
          box = window;
        }
      }
    }
    return box != nullptr;
  });
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitUntil([&] { return !IsWindow(box); });
}

// Browse through the system's open dialog leaves the program's working folder as it was, though
// the file chosen lies in another folder: that folder is not held busy while the program runs.
TEST(Win32MainWindow, BrowseLeavesTheWorkingFolderAsItWas) {
  const std::string image = test::WriteImage("working-folder.dfu", "KV874C", 1);
  char before[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, before);
  ASSERT_NE(std::filesystem::path(image).parent_path(), std::filesystem::path(before));
  MainWindowRunner w(/*runTimers=*/false);
  w.systemFileDialog = true;
  w.Start();
  w.Click(control::kBrowse);
  HWND dialog = w.WaitForOtherWindow();
  // The file name box of either form of the dialog, then Open.
  for (int box : {edt1, cmb13}) SetDlgItemTextA(dialog, box, image.c_str());
  PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitUntil([&] { return w.Text(control::kPathBox) == image; });
  char after[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, after);
  EXPECT_STREQ(after, before);
  std::filesystem::remove(image);
}

}  // namespace
}  // namespace brelmox
