// SPDX-License-Identifier: MIT
// A misbehaving device, a vanishing device, a closing window: each fault ends in a known state,
// and after a time-out the next Start (with the device behaving) updates it whole from the
// header on.

#include <gtest/gtest.h>

#include "rig/image_files.h"
#include "tests/support/window_rig.h"

namespace brelmox::test {
namespace {

// A 2-page image in mode 'W'. The device numbers what it receives: report 0 is the header,
// reports 1 to 38 data packets 0 to 37, report 39 the reset packet.
constexpr std::uint32_t kTwoPages = 2000;

enum class End {
  kTimeOut,          // "Time out.", bar at 0, link closed and reopened, buttons refreshed
  kResetUnanswered,  // the image arrived whole; the reset got no accepted answer; no watchdog
};

struct FaultCase {
  const char* what;
  SimUpdateDeviceFaults faults;
  std::size_t reportsReceived;  // by the device when the transfer stalls
  End end;
  bool err1;                  // "Err-1" was shown
  std::uint16_t packetIndex;  // where the transfer stood (time-outs only)
};

SimUpdateDeviceFaults Fault(std::optional<std::size_t> SimUpdateDeviceFaults::*knob,
                            std::size_t report) {
  SimUpdateDeviceFaults f;
  f.*knob = report;
  return f;
}

using F = SimUpdateDeviceFaults;

// Waits (bounded, as hang protection only) until the update has succeeded or the device has
// refused a packet; true on success.
bool SucceedsOrIsRefused(WindowRig& rig) {
  for (int i = 0; i < 60000; ++i) {
    if (rig.window.LastText(control::kStatusLine) == "Updated successfully.") return true;
    if (!rig.device->Model().Errors().empty()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ADD_FAILURE() << "neither success nor a refused packet";
  return false;
}

TEST(Faults, EachEndsInItsStateAndStartRecoversAfterATimeOut) {
  const FaultCase cases[] = {
      {"wrong CRC in the header's answer", Fault(&F::wrongCrcAt, 0), 1, End::kTimeOut, true, 0},
      {"wrong CRC in a page's answer", Fault(&F::wrongCrcAt, 19), 20, End::kTimeOut, true, 19},
      {"wrong CRC in the reset's answer", Fault(&F::wrongCrcAt, 39), 40, End::kResetUnanswered,
       true, 0},
      {"no answer to the header", Fault(&F::noAnswerAt, 0), 1, End::kTimeOut, false, 0},
      {"no answer to the last page", Fault(&F::noAnswerAt, 38), 39, End::kTimeOut, false, 38},
      {"no answer to the reset", Fault(&F::noAnswerAt, 39), 40, End::kResetUnanswered, false, 0},
      {"a write that never ends", Fault(&F::neverEndWriteAt, 5), 6, End::kTimeOut, false, 5},
      {"a refused write", Fault(&F::refuseWriteAt, 5), 6, End::kTimeOut, false, 5},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    WindowRig rig;
    TempImage image({"KV874C", kTwoPages});
    rig.device->SetFaults(c.faults);
    rig.ConnectAndLoad(image.path);
    rig.session->OnStartClicked();
    ASSERT_TRUE(rig.device->WaitForReports(c.reportsReceived));
    if (c.err1) {
      ASSERT_TRUE(rig.window.WaitForStatus("Err-1"));
    }

    if (c.end == End::kTimeOut) {
      ASSERT_TRUE(rig.TickUntilTimeOut());
      const SessionSnapshot snap = rig.session->Snapshot();
      EXPECT_EQ(snap.packetIndex, c.packetIndex);
      EXPECT_FALSE(snap.updating);
      EXPECT_EQ(rig.window.LastProgress(), 0);
      EXPECT_TRUE(snap.connected);  // closed, and reopened after the 50 ms wait
      EXPECT_EQ(rig.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(50)});
      EXPECT_EQ(rig.device->ReportsReceived(), c.reportsReceived);
    } else {
      ASSERT_TRUE(
          rig.device->WaitUntil([](const UpdateDeviceModel& m) { return m.ResetReceived(); }));
      if (!c.err1) {
        ASSERT_TRUE(rig.device->WaitForReports(c.reportsReceived));
      }
      for (int i = 0; i < 300; ++i) rig.Tick(UpdateSession::kWatchdogTimer);
      EXPECT_EQ(rig.window.LastText(control::kStatusLine), c.err1 ? "Err-1" : "RESET DEVICE");
      EXPECT_EQ(rig.session->Snapshot().stage, TransferStage::kResetSent);
      EXPECT_EQ(rig.device->Model().Payload(), image.payload);
    }
    rig.Tick(UpdateSession::kDeviceTimer);
    EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
    EXPECT_EQ(rig.window.IsEnabled(control::kAbout), true);
    EXPECT_EQ(rig.window.IsEnabled(control::kStart), true);

    // After a time-out the link was reopened, so no event of the failed transfer can still
    // arrive (a reset's write completion, say, which Start does not wait for).
    if (c.end != End::kTimeOut) continue;
    rig.device->SetFaults({});
    const std::size_t before = rig.device->ReportsReceived();
    rig.session->OnStartClicked();
    ASSERT_TRUE(rig.window.WaitForStatus("Updated successfully."));
    const UpdateDeviceModel model = rig.device->Model();
    EXPECT_EQ(model.Payload(), image.payload);
    EXPECT_EQ(rig.device->ReportsReceived(), before + 40);  // from the header on
  }
}

// The watchdog gives up in mid-page while the page's pending write ends at that very moment:
// its completion must not build another packet nor mark the bar as changed.
TEST(Faults, TimeOutInMidPageKeepsTheBarAtZeroAndTheIndexWhereItStood) {
  WindowRig rig;
  TempImage image({"KV874C", kTwoPages});
  rig.device->SetFaults(Fault(&F::neverEndWriteAt, 5));
  rig.window.onText = [&rig](int id, std::string_view text) {
    // Inside the watchdog's tick, with the transfer's lock held: the completion worker wakes and
    // has to wait for the lock.
    if (id == control::kStatusLine && text == "Time out.") rig.bus.EndWrite(rig.deviceId);
  };
  rig.ConnectAndLoad(image.path);
  rig.session->OnStartClicked();
  ASSERT_TRUE(rig.device->WaitForReports(6));
  rig.Tick(UpdateSession::kProgressTimer);  // as the 50 ms timer would have long since
  ASSERT_TRUE(rig.TickUntilTimeOut());
  const std::size_t progressCalls = rig.window.ProgressCalls().size();
  for (int i = 0; i < 20; ++i) rig.Tick(UpdateSession::kProgressTimer);
  EXPECT_EQ(rig.window.ProgressCalls().size(), progressCalls);
  EXPECT_EQ(rig.window.LastProgress(), 0);
  EXPECT_EQ(rig.session->Snapshot().packetIndex, 5);
  EXPECT_EQ(rig.device->ReportsReceived(), 6u);
}

TEST(Faults, DeviceUnpluggedInMidUpdate) {
  WindowRig rig;
  TempImage image({"KV874C", kTwoPages});
  rig.device->SetFaults(Fault(&F::vanishAt, 10));
  rig.ConnectAndLoad(image.path);
  rig.session->OnStartClicked();
  ASSERT_TRUE(rig.device->WaitForReports(11));
  ASSERT_TRUE(rig.notices.WaitForAny());

  rig.Tick(UpdateSession::kDeviceTimer);  // the removal notice, then a poll that finds nothing
  EXPECT_EQ(rig.window.LastText(control::kDeviceText), "disconnect");
  EXPECT_FALSE(rig.session->Snapshot().connected);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);

  ASSERT_TRUE(rig.TickUntilTimeOut());
  EXPECT_EQ(rig.sleeps.size(), 1u);
  for (int i = 0; i < 3; ++i) rig.Tick(UpdateSession::kDeviceTimer);
  // No device to reopen: the buttons stay as the transfer left them.
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kAbout), false);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), false);

  rig.device->SetFaults({});
  rig.Plug();
  rig.Tick(UpdateSession::kDeviceTimer);
  EXPECT_TRUE(rig.session->Snapshot().connected);
  EXPECT_EQ(rig.window.IsEnabled(control::kBrowse), true);
  EXPECT_EQ(rig.window.IsEnabled(control::kStart), true);
  rig.session->OnStartClicked();
  ASSERT_TRUE(rig.window.WaitForStatus("Updated successfully."));
  EXPECT_EQ(rig.device->Model().Payload(), image.payload);
}

// A reply that comes twice releases one packet too many. Whether the link can still take it
// depends on timing: either the packets still arrive in order and the update succeeds, or one
// is dropped, the device refuses what follows the gap, and the watchdog ends the transfer. The
// device never holds a damaged page either way.
TEST(Faults, DuplicateAnswerNeverDamagesTheImage) {
  WindowRig rig;
  TempImage image({"KV874C", kTwoPages});
  rig.device->SetFaults(Fault(&F::answerTwiceAt, 19));
  rig.ConnectAndLoad(image.path);
  rig.session->OnStartClicked();
  const bool succeeded = SucceedsOrIsRefused(rig);
  const UpdateDeviceModel model = rig.device->Model();
  if (succeeded) {
    EXPECT_EQ(model.Payload(), image.payload);
    return;
  }
  ASSERT_TRUE(rig.TickUntilTimeOut());
  const std::vector<std::uint8_t> filled = image.PageFilled();
  ASSERT_LE(model.Pages().size(), filled.size());
  EXPECT_TRUE(std::equal(model.Pages().begin(), model.Pages().end(), filled.begin()));
  EXPECT_FALSE(model.ImageComplete());
}

TEST(Faults, WindowClosedInMidUpdate) {
  for (bool writeStuck : {false, true}) {
    SCOPED_TRACE(writeStuck ? "a write under way that never ends" : "answers held back");
    WindowRig rig;
    TempImage image({"KV874C", kTwoPages});
    SimUpdateDeviceFaults faults;
    faults.holdAnswers = true;
    if (writeStuck) faults.neverEndWriteAt = 0;
    rig.device->SetFaults(faults);
    rig.ConnectAndLoad(image.path);
    rig.session->OnStartClicked();
    ASSERT_TRUE(rig.device->WaitForReports(1));
    rig.session->OnClose();
    EXPECT_FALSE(rig.session->Snapshot().connected);
    EXPECT_EQ(rig.sleeps.size(), 1u);
    rig.session->End();
    rig.session.reset();
    EXPECT_EQ(rig.bus.OpenHandleCount(), 0u);
    rig.device->ReleaseHeldAnswers();  // nobody listens any more
    EXPECT_EQ(rig.device->ReportsReceived(), 1u);
  }
}

TEST(Faults, RepliesOutsideATransferAreIgnored) {
  WindowRig rig;
  TempImage fits({"KV874C", kTwoPages});
  TempImage doesNotFit({"KV442II", kTwoPages});
  rig.ConnectAndLoad(fits.path);
  const auto reply = UpdateDeviceModel::MakeAnswer(0x5A, 0, ProtocolMode::kV);
  std::array<std::uint8_t, kReportSize> report{};
  std::copy(reply.begin(), reply.end(), report.begin() + 1);

  // Before any transfer, and after a Start that began none.
  for (bool afterStart : {false, true}) {
    SCOPED_TRACE(afterStart ? "after a Start that began none" : "before any transfer");
    if (afterStart) {
      rig.session->SelectImageFile(doesNotFit.path);
      rig.session->OnStartClicked();
      EXPECT_FALSE(rig.session->Snapshot().active);
    }
    const std::size_t seen = rig.observer.in.load();
    rig.bus.SendInput(rig.deviceId, report);
    for (int i = 0; i < 20000 && rig.observer.in.load() == seen; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(rig.observer.in.load(), seen + 1);
    EXPECT_FALSE(rig.window.LastText(control::kStatusLine).has_value());
    EXPECT_EQ(rig.session->Snapshot().stage, TransferStage::kIdle);
  }
  EXPECT_EQ(rig.device->ReportsReceived(), 0u);
}

// A second press of Start before the button refresh has disabled it, while the header's write
// is still under way: beginning again there let the first header's answer pass for the second's,
// and the device ended with an empty session while the status line said "Updated
// successfully.". The press is ignored and the update goes on whole, with one header.
TEST(Faults, SecondStartWhileSendingIsIgnored) {
  WindowRig rig;
  TempImage image({"KV874C", kTwoPages});
  rig.device->SetFaults(Fault(&F::neverEndWriteAt, 0));
  rig.ConnectAndLoad(image.path);
  rig.session->OnStartClicked();
  ASSERT_TRUE(rig.device->WaitForReports(1));
  rig.session->OnStartClicked();  // within 100 ms: the buttons have not been refreshed yet
  ASSERT_TRUE(rig.bus.EndWrite(rig.deviceId));
  ASSERT_TRUE(rig.window.WaitForStatus("Updated successfully."));
  EXPECT_EQ(rig.device->Model().Payload(), image.payload);
  EXPECT_EQ(rig.device->ReportsReceived(), 40u);  // one header, 38 data packets, the reset
}

}  // namespace
}  // namespace brelmox::test
