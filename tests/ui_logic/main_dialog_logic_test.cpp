// SPDX-License-Identifier: MIT
// The main window's logic as a front end drives it: initialisation, the button refresh of the
// device timer, Browse, About, the device text, and message boxes that keep the timers running.

#include "ui/main_dialog_logic.h"

#include <gtest/gtest.h>

#include "rig/image_files.h"
#include "tests/support/presenter_rig.h"

namespace brelmox::test {
namespace {

constexpr int kDevice = UpdateSession::kDeviceTimer;

TEST(MainDialogInit, SetsTheTextsAndDisablesStartOnly) {
  PresenterRig rig({}, false);
  const std::vector<int> order = {
      control::kDeviceLabel,  control::kDeviceText, control::kFirmwareLabel, control::kFirmwareText,
      control::kFileLabel,    control::kBrowse,     control::kStart,         control::kAbout,
      control::kInstructions, control::kUpdateHint, control::kWebLink};
  std::vector<int> seen;
  for (const auto& call : rig.window.TextCalls()) seen.push_back(call.controlId);
  EXPECT_EQ(seen, order);
  EXPECT_EQ(rig.window.LastText(control::kDeviceText), "disconnect");
  EXPECT_EQ(rig.window.LastText(control::kFirmwareText), "");
  EXPECT_FALSE(rig.window.LastText(control::kStatusLine).has_value());
  EXPECT_FALSE(rig.window.LastText(control::kPathBox).has_value());
  const std::string instructions = *rig.window.LastText(control::kInstructions);
  // Eleven lines joined by CR LF, none after the last.
  EXPECT_EQ(std::count(instructions.begin(), instructions.end(), '\n'), 10);
  EXPECT_NE(instructions.find("upgrade\r\n   agency mode;\r\n3."), std::string::npos);
  EXPECT_NE(instructions.back(), '\n');
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);
  EXPECT_FALSE(rig.window.IsEnabled(control::kBrowse).has_value());
  EXPECT_FALSE(rig.window.IsEnabled(control::kAbout).has_value());
  EXPECT_EQ(rig.logic->Snapshot().protocolMode, ProtocolMode::kV);
  EXPECT_FALSE(rig.logic->Snapshot().connected);  // no search before the first tick
}

TEST(MainDialogButtons, NoDeviceAndNoImageNeverChangeThem) {
  PresenterRig rig({}, false);
  for (int i = 0; i < 5; ++i) rig.Tick(kDevice);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);
  EXPECT_FALSE(rig.window.IsEnabled(control::kBrowse).has_value());
  EXPECT_EQ(rig.window.TextsOf(control::kDeviceText).size(), 6u);  // "disconnect" every tick
}

// A device found before any image: the refresh matches the empty image name against it.
TEST(MainDialogButtons, DeviceFoundBeforeAnyImage) {
  struct Case {
    std::u16string product;
    std::u16string manufacturer;
    const char* deviceText;
    bool start;
  };
  const Case cases[] = {
      {u"KV874C DFU", u"Qarvelt", "QARVELT\tKV874C DFU", false},
      {u"kv874c dfu", u"qarVELT", "QARVELT\tKV874C DFU", false},
      {u" DFU", u"Other Maker", "connect", true},  // the empty name fits " DFU"
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceText);
    PresenterRig rig({c.product, c.manufacturer});
    rig.Tick(kDevice);
    EXPECT_EQ(rig.window.LastText(control::kDeviceText), c.deviceText);
    EXPECT_EQ(rig.window.IsEnabled(control::kStart), c.start);
    EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
    EXPECT_EQ(rig.window.IsEnabled(control::kAbout), true);
  }
}

TEST(MainDialogButtons, DuringAnUpdateAllThreeAreDisabledAndRefused) {
  PresenterRig rig;
  TempImage image({"KV874C", 2000});
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  rig.device->SetFaults(faults);
  rig.ConnectAndLoad(image.path);
  ASSERT_EQ(rig.window.IsEnabled(control::kStart), true);
  rig.logic->OnStartClicked();
  EXPECT_FALSE(rig.logic->BrowseAllowed());  // before the refresh has disabled the buttons
  EXPECT_FALSE(rig.logic->AboutAllowed());
  EXPECT_FALSE(rig.logic->SelectImageFile(image.path));
  rig.Tick(kDevice);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kAbout), false);
}

TEST(MainDialogButtons, AfterRemovalStartStaysEnabledAndStartsNothing) {
  PresenterRig rig;
  TempImage image({"KV874C", 2000});
  rig.ConnectAndLoad(image.path);
  rig.bus.Unplug(rig.deviceId);
  ASSERT_TRUE(rig.notices.WaitForAny());
  rig.Tick(kDevice);
  EXPECT_EQ(rig.window.LastText(control::kDeviceText), "disconnect");
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), true);
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
  rig.logic->OnStartClicked();
  EXPECT_FALSE(rig.logic->Snapshot().active);
  EXPECT_FALSE(rig.window.LastText(control::kStatusLine).has_value());
  EXPECT_EQ(rig.device->ReportsReceived(), 0u);
}

// A modal message box keeps delivering the window's timer ticks. The logic shows it only after
// releasing its lock, so ticks from inside it go through.
class ReenteringWindow : public WatchedWindow {
 public:
  void ShowMessage(std::string_view text) override {
    WatchedWindow::ShowMessage(text);
    for (int timer : {1, 2, 3}) logic->OnTimer(timer);
  }
  MainDialogLogic* logic = nullptr;
};

TEST(MainDialogBrowse, RejectedFileMessageIsShownOutsideTheLock) {
  SimBus bus;
  ReenteringWindow window;
  NoticeQueue notices;
  MainDialogOptions options;
  options.sleep = [](std::chrono::milliseconds) {};
  MainDialogLogic logic(bus, window, notices, options);
  window.logic = &logic;
  logic.OnInitDialog();

  TempImage image({"KV874C", 2000});
  const std::string bad = image.path + ".odd";
  std::ofstream(bad, std::ios::binary) << "123456";  // not a multiple of 4
  EXPECT_TRUE(logic.SelectImageFile(bad));
  EXPECT_EQ(window.Messages(), std::vector<std::string>{"unsupport file-3."});
  EXPECT_EQ(logic.Snapshot().imagePath, bad);
  EXPECT_FALSE(logic.Snapshot().compatible);
  logic.OnStartClicked();  // reloads the same file: the same message, nothing begins
  EXPECT_EQ(window.Messages().size(), 2u);
  EXPECT_FALSE(logic.Snapshot().active);
}

TEST(MainDialogClose, WaitsEvenWithoutADeviceAndClosesTheLink) {
  for (bool plugged : {false, true}) {
    SCOPED_TRACE(plugged ? "connected" : "no device");
    PresenterRig rig({}, plugged);
    rig.Tick(kDevice);
    EXPECT_EQ(rig.logic->Snapshot().connected, plugged);
    rig.logic->OnClose();
    EXPECT_EQ(rig.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(50)});
    EXPECT_FALSE(rig.logic->Snapshot().connected);
    EXPECT_EQ(rig.bus.OpenHandleCount(), 0u);
  }
}

}  // namespace
}  // namespace brelmox::test
