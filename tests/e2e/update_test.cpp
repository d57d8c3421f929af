// SPDX-License-Identifier: MIT
// Whole updates over the simulated bus: the device must end up holding exactly the file's
// payload, filled to whole pages, in every mode and for every page count that matters.

#include <gtest/gtest.h>

#include "rig/image_files.h"
#include "tests/support/window_rig.h"

namespace brelmox::test {
namespace {

struct UpdateCase {
  const char* image;
  std::u16string product;
  std::u16string manufacturer;
  ProtocolMode mode;
  bool reset;  // the device gets a reset packet at the end
};

const UpdateCase kModes[] = {
    {"KV874C", u"KV874C DFU", u"Qarvelt", ProtocolMode::kW, true},
    {"KV731C", u"USE CUSTOM HID", u"Radio Works", ProtocolMode::kV, false},
    {"KV731N", u"USE CUSTOM HID", u"Radio Works", ProtocolMode::kU, false},
};

// 0, 1, 2 and 3 pages; the last page partly filled except for the 3-page image.
// An image of no pages is refused, never updated (the dialog scenarios and the CLI tests show it).
const std::uint32_t kPayloadBytes[] = {1000, 2000, 3072};

void ExpectWholeUpdate(WindowRig& rig, const TempImage& image, const UpdateCase& c) {
  rig.ConnectAndLoad(image.path);
  ASSERT_EQ(rig.window.IsEnabled(control::kStart), true);
  rig.session->OnStartClicked();
  ASSERT_TRUE(rig.window.WaitForStatus("Updated successfully."));

  const UpdateDeviceModel model = rig.device->Model();
  EXPECT_TRUE(model.Errors().empty()) << model.Errors().front();
  ASSERT_TRUE(model.CurrentSession().has_value());
  const UpdateDeviceModel::Session& session = *model.CurrentSession();
  EXPECT_EQ(session.mode, c.mode);
  EXPECT_EQ(session.payloadSize, image.payload.size());
  EXPECT_EQ(session.totalPackets, image.PageFilled().size() / 1024 * 19);
  EXPECT_TRUE(model.ImageComplete());
  EXPECT_EQ(model.Payload(), image.payload);
  EXPECT_EQ(model.Pages(), image.PageFilled());
  EXPECT_EQ(model.ResetReceived(), c.reset);

  const SessionSnapshot snap = rig.session->Snapshot();
  EXPECT_FALSE(snap.updating);
  EXPECT_EQ(snap.protocolMode, c.mode);
  rig.Tick(UpdateSession::kProgressTimer);
  EXPECT_EQ(rig.window.LastProgress(), 100);
  rig.Tick(UpdateSession::kDeviceTimer);  // the end asked for a refresh
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
  EXPECT_EQ(rig.window.IsEnabled(control::kAbout), true);
}

TEST(Update, WholeImageInEveryModeAndPageCount) {
  for (const UpdateCase& c : kModes) {
    for (std::uint32_t bytes : kPayloadBytes) {
      SCOPED_TRACE(std::string(c.image) + ", " + std::to_string(bytes) + " bytes");
      WindowRig rig({c.product, c.manufacturer});
      TempImage image({c.image, bytes});
      ExpectWholeUpdate(rig, image, c);
    }
  }
}

// The device answers the header, every page and the reset while the write that caused the
// answer is still under way, and ends that write only once the host has handed its next
// report to the link: the next page's first packet (or the reset packet) is queued behind the
// unfinished write and still reaches the device.
TEST(Update, AnswersThatOvertakeTheWriteEndLoseNothing) {
  for (const UpdateCase& c : {kModes[0], kModes[1]}) {
    SCOPED_TRACE(c.image);
    WindowRig rig({c.product, c.manufacturer});
    TempImage image({c.image, 3000});
    std::atomic<int> overtaken{0};
    SimUpdateDeviceFaults faults;
    faults.earlyAnswer = true;
    faults.earlyAnswerGate = [&rig, &overtaken] {
      // Hang protection only: a device that waits in vain still ends the write.
      for (int i = 0; i < 20000; ++i) {
        // Read first: once the transfer has ended, its last report has been handed over.
        const bool ended = !rig.session->Snapshot().updating;
        if (rig.observer.out.load() > rig.device->ReportsReceived()) {
          ++overtaken;
          return;
        }
        if (ended) return;  // nothing more will be written
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    };
    rig.device->SetFaults(faults);
    ExpectWholeUpdate(rig, image, c);
    // The header's answer and the answers to pages 1 and 2 released a packet that had to wait,
    // and so did the last page's answer where a reset packet follows.
    EXPECT_EQ(overtaken.load(), c.reset ? 4 : 3);
  }
}

// Slow devices: one whose answers come a few milliseconds after the write that caused them
// ended, and one behind a full-speed USB link.
TEST(Update, SlowDevices) {
  {
    WindowRig rig;
    SimUpdateDeviceFaults faults;
    faults.answerDelay = std::chrono::milliseconds(3);
    rig.device->SetFaults(faults);
    TempImage image({"KV874C", 3000});
    ExpectWholeUpdate(rig, image, kModes[0]);
  }
  {
    WindowRig rig({}, true, SimUpdateDevice::Timing::kFullSpeed);
    TempImage image({"KV874C", 3000});
    ExpectWholeUpdate(rig, image, kModes[0]);
  }
}

TEST(Update, ProgressFollowsThePagesAndEndsFull) {
  WindowRig rig;
  TempImage image({"KV874C", 2048});
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  rig.device->SetFaults(faults);
  rig.ConnectAndLoad(image.path);
  rig.session->OnStartClicked();
  EXPECT_EQ(rig.window.LastText(control::kStatusLine), "Updating....0%");
  ASSERT_TRUE(
      rig.device->WaitUntil([](const UpdateDeviceModel& m) { return m.PacketsAccepted() >= 1; }));
  rig.device->ReleaseHeldAnswers();  // the header's answer: page 0 goes out
  ASSERT_TRUE(
      rig.device->WaitUntil([](const UpdateDeviceModel& m) { return m.Pages().size() == 1024; }));
  // The page's last write completion may still be on its way; the count is 19 either way.
  for (int i = 0; i < 1000 && rig.session->Snapshot().packetIndex != 19; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  rig.Tick(UpdateSession::kProgressTimer);
  EXPECT_EQ(rig.window.LastProgress(), 50);
  EXPECT_EQ(rig.window.LastText(control::kStatusLine), "Updating....50.0%");
  rig.device->SetFaults({});
  rig.device->ReleaseHeldAnswers();
  ASSERT_TRUE(rig.window.WaitForStatus("Updated successfully."));
  rig.Tick(UpdateSession::kProgressTimer);
  EXPECT_EQ(rig.window.LastProgress(), 100);
}

}  // namespace
}  // namespace brelmox::test
