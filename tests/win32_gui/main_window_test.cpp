// SPDX-License-Identifier: MIT
// The Windows main window over the simulated bus, driven by window messages with its timers
// running: the window as it opens, finding the device, choosing an image, a whole update,
// time-outs with and without the device, a rejected file, and ending the window mid-update.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "res/maker.h"
#include "res/win/resource_ids.h"
#include "tests/win32_gui/dialog_template_reader.h"
#include "tests/win32_gui/win32_harness.h"

namespace brelmox {
namespace {

using test::MainWindowRunner;
using test::WaitUntil;

constexpr const char* kDeviceText = "QARVELT\tKV874C DFU";
constexpr const char* kSuccess = "Updated successfully.";

SimUpdateDeviceFaults HoldingAnswers() {
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  return faults;
}

// Waits for the device, chooses a fitting image and waits for the refresh that enables Start.
void ConnectAndLoad(MainWindowRunner& w, const std::string& image) {
  WaitUntil([&] { return w.Text(1003) == kDeviceText; });
  w.chosenFile = image;
  w.Click(1001);
  WaitUntil([&] { return w.Enabled(1002); });
}

// Starts an update and waits for the refresh that turns every button off.
void StartUpdate(MainWindowRunner& w) {
  w.Click(1002);
  WaitUntil([&] { return !w.Enabled(1001) && !w.Enabled(1002) && !w.Enabled(1015); });
}

bool ButtonsEnabled(const MainWindowRunner& w) {
  return w.Enabled(1001) && w.Enabled(1002) && w.Enabled(1015);
}

// The layout's pixel changes of left, top, right and bottom edge, by control.
struct Adjustment {
  int id;
  RECT change;
};
constexpr std::array<Adjustment, 7> kAdjustments{{
    {1003, {10, 0, 10, 0}},
    {1016, {0, 0, 10, 0}},
    {1017, {0, 0, 20, 0}},
    {1018, {10, 0, 10, 0}},
    {1020, {0, 0, 0, 30}},
    {1021, {39, 30, 0, 30}},
    {1022, {-39, 30, 0, 30}},
}};

constexpr const char* kInstructions =
    "1.Connect the trigger in off state to the computer through a USB data line;\r\n"
    "2.Press GR button on the trigger to start up and enter into KV731 upgrade\r\n"
    "   agency mode;\r\n"
    "3.Press MODE button on KV731 to start up and enter into wireless upgrade\r\n"
    "   mode;\r\n"
    "4.Click [BROWSE] button to select the firmware to be updated;\r\n"
    "5.Click [UPDATE] button to start updating;\r\n"
    "6.Wait until the upgrade is completed and then disconnect (the speedlite will\r\n"
    "   restart automatically when the upgrade is completed.);\r\n"
    "7.If the upgrade is failed, please disconnect all the devices, turn off the\r\n"
    "   power, and try to update again according to the steps above.";

// The window as it opens: its title and size, the controls where the template and the layout
// put them, their first texts and states.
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
    for (const Adjustment& adjustment : kAdjustments) {
      if (adjustment.id != static_cast<int>(item.id)) continue;
      expected.left += adjustment.change.left;
      expected.top += adjustment.change.top;
      expected.right += adjustment.change.right;
      expected.bottom += adjustment.change.bottom;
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

  const std::array<std::pair<int, std::string>, 14> texts{{
      {1001, "Browse"},
      {1002, "Start"},
      {1003, "disconnect"},
      {1008, ""},
      {1016, "Device Infor:"},
      {1014, ""},
      {1017, "Firmware Infor:"},
      {1018, ""},
      {1019, "Firmware:"},
      {1015, "About"},
      {1020, kInstructions},
      {1021, "Please get latest update at:"},
      {1022, std::string(maker::kWebAddress)},
      {1007, ""},
  }};
  for (const auto& [id, text] : texts) EXPECT_EQ(w.Text(id), text) << id;
  EXPECT_TRUE(w.Enabled(1001));
  EXPECT_FALSE(w.Enabled(1002));
  EXPECT_TRUE(w.Enabled(1015));
  EXPECT_EQ(w.Bar(), 0);
  EXPECT_EQ(SendMessageA(w.Item(1007), PBM_GETRANGE, FALSE, 0), 100);
  GUITHREADINFO focus{};
  focus.cbSize = sizeof focus;
  GetGUIThreadInfo(w.ThreadId(), &focus);
  EXPECT_EQ(focus.hwndFocus, w.Item(1001));

  // With no device and no image nothing asks for a refresh: the buttons stay as they are.
  Sleep(300);
  EXPECT_TRUE(w.Enabled(1001));
  EXPECT_FALSE(w.Enabled(1002));
  EXPECT_EQ(w.Text(1003), "disconnect");
}

// The device is found by the timer; a fitting image enables Start at the next refresh; an
// update runs with every button off and ends with them back on.
TEST(Win32MainWindow, WholeUpdateFromFindingTheDeviceToSuccess) {
  const std::string image = test::WriteImage("whole.dfu", "KV874C", 3);
  MainWindowRunner w;
  w.Plug(HoldingAnswers());
  w.Start();
  WaitUntil([&] { return w.Text(1003) == kDeviceText; });
  EXPECT_FALSE(w.Enabled(1002));

  w.chosenFile = image;
  w.Click(1001);
  WaitUntil([&] { return w.Enabled(1002); });
  EXPECT_EQ(w.Text(1014), image);
  EXPECT_EQ(w.Text(1018), "KV874C\t2.00");

  StartUpdate(w);
  EXPECT_TRUE(w.Snapshot().updating);
  EXPECT_EQ(w.Text(1008), "Updating....0%");
  // About and Browse do nothing while it runs.
  SendMessageA(w.Window(), WM_COMMAND, MAKEWPARAM(1015, BN_CLICKED),
               reinterpret_cast<LPARAM>(w.Item(1015)));
  for (HWND other : test::WindowsOfThread(w.ThreadId())) {
    EXPECT_TRUE(other == w.Window() || !IsWindowVisible(other)) << test::WindowText(other);
  }

  // The status line and the bar follow the transfer to its end, which is a success or, should
  // the test's thread be held up for the watchdog's two seconds, a time-out that fails here.
  WaitUntil([&] {
    w.device->ReleaseHeldAnswers();
    const std::string status = w.Text(1008);
    return status == kSuccess || status == "Time out.";
  });
  ASSERT_EQ(w.Text(1008), kSuccess);
  EXPECT_TRUE(w.device->Model().ResetReceived());
  WaitUntil([&] { return w.Bar() == 100 && ButtonsEnabled(w); });
}

TEST(Win32MainWindow, TimeOutWithTheDeviceStillThereReconnects) {
  const std::string image = test::WriteImage("timeout.dfu", "KV874C", 3);
  MainWindowRunner w;
  SimUpdateDeviceFaults faults;
  faults.noAnswerAt = 0;  // the header is never answered
  w.Plug(faults);
  w.Start();
  ConnectAndLoad(w, image);
  StartUpdate(w);
  WaitUntil([&] { return w.Text(1008) == "Time out."; });
  EXPECT_EQ(w.Bar(), 0);
  WaitUntil([&] { return ButtonsEnabled(w); });
  EXPECT_TRUE(w.Snapshot().connected);
  EXPECT_EQ(w.Text(1003), kDeviceText);
}

TEST(Win32MainWindow, TimeOutAfterTheDeviceWentAwayKeepsTheButtonsOffUntilItReturns) {
  const std::string image = test::WriteImage("gone.dfu", "KV874C", 3);
  MainWindowRunner w;
  w.Plug(HoldingAnswers());
  w.Start();
  ConnectAndLoad(w, image);
  StartUpdate(w);
  w.bus.Unplug(w.deviceId);
  WaitUntil([&] { return w.Text(1003) == "disconnect"; });
  WaitUntil([&] { return w.Text(1008) == "Time out."; });
  Sleep(300);  // three refreshes of the device timer
  EXPECT_FALSE(w.Enabled(1001));
  EXPECT_FALSE(w.Enabled(1002));
  EXPECT_FALSE(w.Enabled(1015));

  w.device->Stop();
  w.Plug();
  WaitUntil([&] { return w.Text(1003) == kDeviceText && ButtonsEnabled(w); });
}

// A file whose CRC is wrong is refused in a warning box, which the test finds and closes.
TEST(Win32MainWindow, CorruptedFileIsRefusedInAMessageBox) {
  const std::string bad = test::WriteImage("bad.dfu", "KV874C", 2, /*corrupt=*/true);
  MainWindowRunner w;
  w.Plug();
  w.Start();
  WaitUntil([&] { return w.Text(1003) == kDeviceText; });
  w.chosenFile = bad;
  w.Click(1001);
  HWND box = w.WaitForOtherWindow();
  EXPECT_EQ(test::ClassOf(box), "#32770");
  EXPECT_EQ(test::WindowText(box), "win32_main_window_tests");
  std::vector<std::string> texts;
  for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    texts.push_back(test::WindowText(child));
  }
  EXPECT_NE(std::find(texts.begin(), texts.end(), "unsupport file-4."), texts.end());
  EXPECT_NE(GetDlgItem(box, IDOK), nullptr);
  EXPECT_EQ(GetDlgItem(box, IDCANCEL), nullptr);
  // The timers run on behind the box: the refresh has already happened meanwhile.
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  WaitUntil([&] { return !IsWindow(box); });
  Sleep(200);
  EXPECT_FALSE(w.Enabled(1002));
  EXPECT_TRUE(w.Enabled(1001));
}

// However the window ends in mid-update, the link is closed, its workers have ended and the
// window's thread ends with nothing left open.
class Win32MainWindowEnds : public testing::TestWithParam<int> {};

TEST_P(Win32MainWindowEnds, InMidUpdateWithTheLinkClosed) {
  const std::string image = test::WriteImage("ends.dfu", "KV874C", 3);
  const int threadsBefore = test::ThreadCount();
  {
    MainWindowRunner w;
    w.Plug(HoldingAnswers());
    w.Start();
    ConnectAndLoad(w, image);
    StartUpdate(w);
    EXPECT_GT(w.bus.OpenHandleCount(), 0u);
    switch (GetParam()) {
      case VK_ESCAPE:
      case VK_RETURN:
        PostMessageA(w.Window(), WM_KEYDOWN, static_cast<WPARAM>(GetParam()), 0);
        break;
      default:
        PostMessageA(w.Window(), WM_SYSCOMMAND, SC_CLOSE, 0);
    }
    w.Join();
    EXPECT_EQ(w.bus.OpenHandleCount(), 0u);
    w.device->ReleaseHeldAnswers();
    w.device->Stop();
  }
  EXPECT_EQ(test::ThreadCount(), threadsBefore);
}

INSTANTIATE_TEST_SUITE_P(EscapeEnterCloseBox, Win32MainWindowEnds,
                         testing::Values(VK_ESCAPE, VK_RETURN, 0));

}  // namespace
}  // namespace brelmox
