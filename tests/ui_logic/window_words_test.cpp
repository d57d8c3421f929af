// SPDX-License-Identifier: MIT
// The main window's words over the update session, as a front end drives it: initialisation,
// the button refresh of the device timer, Browse, About, the device text, what is news for a
// screen reader, and message boxes that keep the timers running.

#include "session/window_words.h"

#include <gtest/gtest.h>

#include "hid/threaded_link.h"
#include "rig/image_files.h"
#include "session/status_texts.h"
#include "tests/support/window_rig.h"

namespace brelmox::test {
namespace {

constexpr int kDevice = UpdateSession::kDeviceTimer;

TEST(MainDialogInit, SetsTheTextsAndDisablesStartOnly) {
  WindowRig rig({}, false);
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
  EXPECT_EQ(rig.session->Snapshot().protocolMode, ProtocolMode::kV);
  EXPECT_FALSE(rig.session->Snapshot().connected);  // no search before the first tick
}

TEST(MainDialogButtons, NoDeviceAndNoImageNeverChangeThem) {
  WindowRig rig({}, false);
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
    WindowRig rig({c.product, c.manufacturer});
    rig.Tick(kDevice);
    EXPECT_EQ(rig.window.LastText(control::kDeviceText), c.deviceText);
    EXPECT_EQ(rig.window.IsEnabled(control::kStart), c.start);
    EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
    EXPECT_EQ(rig.window.IsEnabled(control::kAbout), true);
  }
}

// An image for another model keeps Start off and says why, as news; the words go when the
// device does, and a fitting pair never has them.
TEST(MainDialogButtons, AnImageForAnotherModelSaysWhyStartIsOff) {
  TempImage image({"KV874C", 2000});
  WindowRig trigger({u"USE CUSTOM HID", u"Trigger"});
  trigger.ConnectAndLoad(image.path);
  EXPECT_EQ(trigger.window.IsEnabled(control::kStart), false);
  trigger.Tick(kDevice);  // a refresh with nothing new says nothing again
  const auto hints = [](const RecordingWindow& window) {
    std::vector<RecordingWindow::TextCall> found;
    for (const auto& call : window.TextCalls()) {
      if (call.controlId == control::kNone) found.push_back(call);
    }
    return found;
  };
  auto said = hints(trigger.window);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].text,
            "This image is for KV874C; the device is a wireless trigger in agency mode, for KV731 "
            "flashes.");
  EXPECT_TRUE(said[0].news);
  trigger.bus.Unplug(trigger.deviceId);
  for (int i = 0; i < 3; ++i) trigger.Tick(kDevice);
  said = hints(trigger.window);
  ASSERT_EQ(said.size(), 2u);
  EXPECT_EQ(said[1].text, "");
  EXPECT_FALSE(said[1].news);

  WindowRig fitting;
  fitting.ConnectAndLoad(image.path);
  EXPECT_EQ(fitting.window.IsEnabled(control::kStart), true);
  EXPECT_TRUE(hints(fitting.window).empty());
}

TEST(MainDialogButtons, DuringAnUpdateAllThreeAreDisabledAndRefused) {
  WindowRig rig;
  TempImage image({"KV874C", 2000});
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  rig.device->SetFaults(faults);
  rig.ConnectAndLoad(image.path);
  ASSERT_EQ(rig.window.IsEnabled(control::kStart), true);
  rig.session->OnStartClicked();
  // Browse and About are refused before the refresh has disabled them.
  EXPECT_TRUE(rig.session->Updating());
  EXPECT_FALSE(rig.session->SelectImageFile(image.path));
  rig.Tick(kDevice);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kAbout), false);
}

TEST(MainDialogButtons, AfterRemovalStartStaysEnabledAndStartsNothing) {
  WindowRig rig;
  TempImage image({"KV874C", 2000});
  rig.ConnectAndLoad(image.path);
  rig.bus.Unplug(rig.deviceId);
  ASSERT_TRUE(rig.notices.WaitForAny());
  rig.Tick(kDevice);
  EXPECT_EQ(rig.window.LastText(control::kDeviceText), "disconnect");
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), true);
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
  rig.session->OnStartClicked();
  EXPECT_FALSE(rig.session->Snapshot().active);
  EXPECT_FALSE(rig.window.LastText(control::kStatusLine).has_value());
  EXPECT_EQ(rig.device->ReportsReceived(), 0u);
}

// A modal message box keeps delivering the window's timer ticks. The session reports a refusal
// only after releasing its lock, so ticks from inside it go through.
class ReenteringWindow : public WatchedWindow {
 public:
  void ShowMessage(std::string_view text) override {
    WatchedWindow::ShowMessage(text);
    for (int timer : {1, 2, 3}) session->OnTimer(timer);
  }
  UpdateSession* session = nullptr;
};

TEST(MainDialogBrowse, RejectedFileMessageIsShownOutsideTheLock) {
  SimBus bus;
  ReenteringWindow window;
  NoticeQueue notices;
  ThreadedLink link(bus, notices, [](std::chrono::milliseconds) {});
  WindowWords words(window);
  UpdateSession logic(link, {&words});
  window.session = &logic;
  words.ShowInitialWindow();
  logic.Init();

  TempImage image({"KV874C", 2000});
  const std::string bad = image.path + ".odd";
  std::ofstream(bad, std::ios::binary) << "123456";  // not a multiple of 4
  EXPECT_TRUE(logic.SelectImageFile(bad));
  EXPECT_EQ(window.Headlines(), std::vector<std::string>{"unsupport file-3."});
  EXPECT_EQ(logic.Snapshot().imagePath, bad);
  EXPECT_FALSE(logic.Snapshot().compatible);
  logic.OnStartClicked();  // reloads the same file: the same message, nothing begins
  EXPECT_EQ(window.Messages().size(), 2u);
  EXPECT_FALSE(logic.Snapshot().active);
}

// A screen reader is told each new status once, with the percentage it starts at, and the
// device coming and going; not each percentage, not "disconnect" at every poll without a
// device, and no other text.
TEST(MainDialogNews, EachNewStatusAndDeviceChangeIsNewsOnce) {
  WindowRig rig({}, false);
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;  // one page at a time, with a progress tick between
  rig.device->SetFaults(faults);
  rig.Tick(kDevice);
  rig.Tick(kDevice);
  rig.Plug();
  rig.Tick(kDevice);
  TempImage image({"KV874C", 30 * 1024});
  rig.session->SelectImageFile(image.path);
  rig.Tick(kDevice);
  for (int update = 0; update < 2; ++update) {
    rig.session->OnStartClicked();
    for (int step = 0;
         step < 100000 && rig.session->Snapshot().outcome == TransferOutcome::kRunning; ++step) {
      rig.device->ReleaseHeldAnswers();
      rig.Tick(UpdateSession::kProgressTimer);
    }
    ASSERT_TRUE(rig.window.WaitForStatus(status_text::kUpdated));
    rig.Tick(UpdateSession::kProgressTimer);
    rig.Tick(kDevice);
  }
  // Percentages were shown, and none of them was news.
  EXPECT_GT(rig.window.TextsOf(control::kStatusLine).size(), 12u);
  const std::vector<std::string> once = {"Updating....0%", std::string(status_text::kResetDevice),
                                         std::string(status_text::kUpdated)};
  std::vector<std::string> twice = once;
  twice.insert(twice.end(), once.begin(), once.end());
  EXPECT_EQ(rig.window.NewsOf(control::kStatusLine), twice);
  EXPECT_EQ(rig.window.NewsOf(control::kDeviceText),
            (std::vector<std::string>{"disconnect", "QARVELT\tKV874C DFU"}));
  for (int id : {control::kFirmwareText, control::kPathBox, control::kInstructions}) {
    EXPECT_TRUE(rig.window.NewsOf(id).empty()) << id;
  }
  rig.bus.Unplug(rig.deviceId);
  ASSERT_TRUE(rig.notices.WaitForAny());
  rig.Tick(kDevice);
  rig.Tick(kDevice);
  EXPECT_EQ(rig.window.NewsOf(control::kDeviceText).back(), "disconnect");
  EXPECT_EQ(rig.window.NewsOf(control::kDeviceText).size(), 3u);
}

TEST(MainDialogClose, WaitsEvenWithoutADeviceAndClosesTheLink) {
  for (bool plugged : {false, true}) {
    SCOPED_TRACE(plugged ? "connected" : "no device");
    WindowRig rig({}, plugged);
    rig.Tick(kDevice);
    EXPECT_EQ(rig.session->Snapshot().connected, plugged);
    rig.session->OnClose();
    EXPECT_EQ(rig.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(50)});
    EXPECT_FALSE(rig.session->Snapshot().connected);
    EXPECT_EQ(rig.bus.OpenHandleCount(), 0u);
  }
}

}  // namespace
}  // namespace brelmox::test
