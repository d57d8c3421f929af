// SPDX-License-Identifier: MIT
// The transfer's pacing, texts, progress and watchdog, driven one event at a time.

#include "protocol/transfer.h"

#include <gtest/gtest.h>

#include <functional>

#include "protocol/byte_order.h"
#include "tests/support/transfer_harness.h"

namespace brelmox::test {
namespace {

constexpr std::uint8_t kHeader = kHeaderCommand;
constexpr std::uint8_t kData = kDataCommand;

// The moments of the pacing rule: what a write completion and what an accepted reply send.
TEST(TransferPacing, CompletionsFillAPageAndRepliesTurnIt) {
  TransferHarness h(2);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  ASSERT_EQ(h.sent.size(), 1u);
  EXPECT_EQ(h.LastCommand(), kHeader);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updating....0%");
  EXPECT_TRUE(h.refresh.IsSet());

  h.transfer.OnWriteComplete();  // the header's completion sends nothing
  EXPECT_EQ(h.sent.size(), 1u);
  h.Reply();  // the header's answer releases data packet 0
  EXPECT_EQ(h.LastCommand(), kData);
  EXPECT_EQ(h.LastIndex(), 0);
  for (int k = 1; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
  EXPECT_EQ(h.LastIndex(), 18);
  h.transfer.OnWriteComplete();  // page complete: wait for the device
  h.transfer.OnWriteComplete();
  EXPECT_EQ(h.sent.size(), 1u + 19u);
  h.Reply();  // releases packet 19, payload bytes 1024 to 1079
  EXPECT_EQ(h.LastIndex(), 19);
  EXPECT_TRUE(
      std::equal(h.payload.begin() + 1024, h.payload.begin() + 1080, h.sent.back().begin() + 5));
  for (int k = 1; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
  EXPECT_EQ(h.LastIndex(), 37);
  h.transfer.OnWriteComplete();
  EXPECT_EQ(h.transfer.State().stage, TransferStage::kSending);
  h.Reply();  // the answer to the last page ends the transfer: reset packet
  EXPECT_EQ(h.LastCommand(), kResetCommand);
  EXPECT_EQ(h.sent.size(), 1u + 38u + 1u);
  EXPECT_EQ(h.transfer.State().stage, TransferStage::kResetSent);
  EXPECT_FALSE(h.transfer.State().watchdogArmed);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "RESET DEVICE");
  h.transfer.OnWriteComplete();
  h.Reply();
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
  EXPECT_EQ(h.transfer.State().stage, TransferStage::kResetAcknowledged);
  h.transfer.OnWriteComplete();  // the next Advance returns to Idle
  EXPECT_EQ(h.transfer.State().stage, TransferStage::kIdle);
  EXPECT_EQ(h.sent.size(), 40u);
}

// The reset is done when the device has answered it and its write has ended, in either order:
// an answer that comes first may be a doubled answer to the last page while the reset packet
// still waits in the link's queue, so it alone does not say "Updated successfully.".
TEST(TransferPacing, ResetIsDoneWhenAnsweredAndWritten) {
  for (const bool answerFirst : {false, true}) {
    SCOPED_TRACE(answerFirst ? "answer first" : "write end first");
    TransferHarness h(1);
    ASSERT_TRUE(h.transfer.OnStartClicked());
    h.Reply();
    for (int k = 0; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
    h.Reply();
    ASSERT_EQ(h.LastCommand(), kResetCommand);
    const std::function<void()> answer = [&h] { h.Reply(); };
    const std::function<void()> writeEnd = [&h] { h.transfer.OnWriteComplete(); };
    (answerFirst ? answer : writeEnd)();
    EXPECT_EQ(h.window.LastText(control::kStatusLine), "RESET DEVICE");
    EXPECT_EQ(h.transfer.State().outcome, TransferOutcome::kRunning);
    (answerFirst ? writeEnd : answer)();
    EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
    EXPECT_EQ(h.transfer.State().outcome, TransferOutcome::kSucceeded);
    h.transfer.OnWriteComplete();  // a write end that comes after it all moves nothing
    h.transfer.OnWriteComplete();
    EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
    EXPECT_EQ(h.sent.size(), 1u + 19u + 1u);
  }
}

TEST(TransferPacing, EmptyImageEndsOnTheHeaderAnswer) {
  TransferHarness h(0);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  EXPECT_EQ(h.sent[0][3], 0);  // total packets 0
  EXPECT_EQ(h.sent[0][5], 0);  // payload size 0
  h.Reply();
  EXPECT_EQ(h.LastCommand(), kResetCommand);
  EXPECT_EQ(h.sent.size(), 2u);
}

TEST(TransferPacing, AgencyTriggerEndsWithoutReset) {
  TransferHarness h(1, ProtocolMode::kV, "USE CUSTOM HID");
  ASSERT_TRUE(h.transfer.OnStartClicked());
  EXPECT_EQ(h.sent[0][2], 'V');
  h.Reply();
  for (int k = 0; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
  h.Reply();
  EXPECT_EQ(h.sent.size(), 20u);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
  EXPECT_EQ(h.transfer.State().stage, TransferStage::kIdle);
  EXPECT_FALSE(h.transfer.State().updating);
}

TEST(TransferStart, BeginsNothingWhenItMustNot) {
  struct Case {
    const char* what;
    bool compatible;
    bool connected;
    std::uint16_t totalPackets;  // 0: as the pages give
    std::size_t payloadBytes;    // SIZE_MAX: as the pages give
  };
  const Case cases[] = {
      {"image does not fit", false, true, 0, SIZE_MAX},
      {"no device", true, false, 0, SIZE_MAX},
      {"more pages than the counter carries", true, true, kMaxTransferPackets + 19, SIZE_MAX},
      {"payload shorter than its packet count", true, true, 38, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TransferHarness h(1);
    h.compatible = c.compatible;
    h.connected = c.connected;
    if (c.totalPackets != 0) h.totalPackets = c.totalPackets;
    if (c.payloadBytes != SIZE_MAX) h.payload.resize(c.payloadBytes);
    EXPECT_FALSE(h.transfer.OnStartClicked());
    EXPECT_EQ(h.loads, 1);
    EXPECT_TRUE(h.sent.empty());
    EXPECT_FALSE(h.transfer.State().active);
    EXPECT_FALSE(h.refresh.IsSet());
    EXPECT_FALSE(h.window.LastText(control::kStatusLine).has_value());
    h.Reply();  // ignored without a trace, not even copied
    EXPECT_EQ(h.transfer.Buffers().packetBuffer, UpdatePacket{});
  }
}

TEST(TransferStart, LargestImageRunsToTheEndWithoutCounterOverflow) {
  TransferHarness h(kMaxTransferPages);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  for (int page = 0; page < kMaxTransferPages; ++page) {
    for (int k = 1; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
    h.transfer.OnWriteComplete();
    h.Reply();
  }
  EXPECT_EQ(h.sent.size(), 1u + kMaxTransferPackets + 1u);
  EXPECT_EQ(h.LastCommand(), kResetCommand);
  EXPECT_EQ(h.sent[h.sent.size() - 2][3] | h.sent[h.sent.size() - 2][4] << 8,
            kMaxTransferPackets - 1);
}

// A second press before the button refresh has disabled Start changes nothing: the transfer
// goes on where it stood, with the image it loaded.
TEST(TransferStart, SecondStartWhileSendingIsIgnored) {
  TransferHarness h(2);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  h.transfer.OnWriteComplete();
  ASSERT_EQ(h.transfer.State().packetIndex, 2);
  const std::size_t sent = h.sent.size();
  EXPECT_FALSE(h.transfer.OnStartClicked());
  EXPECT_EQ(h.loads, 1);
  EXPECT_EQ(h.sent.size(), sent);
  EXPECT_EQ(h.transfer.State().packetIndex, 2);
  EXPECT_EQ(h.transfer.State().phase, TransferPhase::kData);
  EXPECT_TRUE(h.transfer.State().active);
  h.transfer.OnWriteComplete();
  EXPECT_EQ(h.LastIndex(), 2);
}

TEST(TransferReplies, WrongCrcShowsErr1AndReleasesNothing) {
  TransferHarness h(1);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  for (int k = 1; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
  h.transfer.OnWriteComplete();
  for (int t = 0; t < 40; ++t) h.transfer.WatchdogTick();
  const std::size_t before = h.sent.size();
  h.Reply(false);
  EXPECT_EQ(h.sent.size(), before);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Err-1");
  EXPECT_EQ(h.transfer.State().watchdogTicks, 40u);  // not reset by a rejected reply
  h.Reply();                                         // a right one moves on
  EXPECT_EQ(h.LastCommand(), kResetCommand);
}

TEST(TransferReplies, ModeChoosesTheCrcForm) {
  for (ProtocolMode mode : {ProtocolMode::kU, ProtocolMode::kV, ProtocolMode::kW}) {
    TransferHarness h(1, mode);
    ASSERT_TRUE(h.transfer.OnStartClicked());
    const ProtocolMode other = mode == ProtocolMode::kW ? ProtocolMode::kV : ProtocolMode::kW;
    h.transfer.OnReply(MakeReply(other));
    EXPECT_EQ(h.sent.size(), 1u);
    h.transfer.OnReply(MakeReply(mode));
    EXPECT_EQ(h.sent.size(), 2u);
    EXPECT_EQ(PacketCrc(h.transfer.Buffers().packetBuffer, mode),
              ReadLe32(h.sent.back().data() + 61));
  }
}

TEST(TransferReplies, AfterTheEndOnlyTheBufferAndErr1Change) {
  TransferHarness h(0, ProtocolMode::kV, "USE CUSTOM HID");
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  ASSERT_EQ(h.transfer.State().stage, TransferStage::kIdle);
  const TransferState before = h.transfer.State();
  h.transfer.OnReply(MakeReply(h.mode, true, 0x11));
  EXPECT_EQ(h.transfer.Buffers().packetBuffer[0], 0x11);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
  h.Reply(false);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Err-1");
  EXPECT_EQ(h.transfer.State().stage, before.stage);
  EXPECT_EQ(h.sent.size(), 1u);
}

TEST(TransferProgress, BarAndPercentage) {
  struct Case {
    std::uint16_t pages;
    int built;
    int bar;
    const char* text;
  };
  const Case cases[] = {
      {2, 19, 50, "Updating....50.0%"},
      {3, 1, 1, "Updating....1.8%"},
      {3, 30, 52, "Updating....52.6%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TransferHarness h(c.pages);
    ASSERT_TRUE(h.transfer.OnStartClicked());
    h.transfer.ProgressTick();  // nothing built yet: nothing drawn
    EXPECT_FALSE(h.window.LastProgress().has_value());
    h.Reply();
    for (int k = 1; k < c.built; ++k) {
      if (k % kPacketsPerPage == 0)
        h.Reply();
      else
        h.transfer.OnWriteComplete();
    }
    ASSERT_EQ(h.transfer.State().packetIndex, c.built);
    h.transfer.ProgressTick();
    EXPECT_EQ(h.window.LastProgress(), c.bar);
    EXPECT_EQ(h.window.LastText(control::kStatusLine), c.text);
    h.window.Clear();
    h.transfer.ProgressTick();  // clean: no redraw
    EXPECT_FALSE(h.window.LastProgress().has_value());
  }
}

TEST(TransferProgress, FullBarAtTheEnd) {
  TransferHarness h(1, ProtocolMode::kV, "USE CUSTOM HID");
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  for (int k = 0; k < kPacketsPerPage; ++k) h.transfer.OnWriteComplete();
  h.transfer.ProgressTick();
  EXPECT_EQ(h.window.LastProgress(), 100);
  h.Reply();
  h.transfer.ProgressTick();
  EXPECT_EQ(h.window.LastProgress(), 100);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Updated successfully.");
}

TEST(TransferWatchdog, GivesUpOnThe101stQuietTick) {
  TransferHarness h(1);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  for (int t = 0; t < 100; ++t) ASSERT_FALSE(h.transfer.WatchdogTick());
  h.transfer.OnWriteComplete();  // movement resets the count
  for (int t = 0; t < 100; ++t) ASSERT_FALSE(h.transfer.WatchdogTick());
  EXPECT_TRUE(h.transfer.WatchdogTick());
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Time out.");
  EXPECT_EQ(h.window.LastProgress(), 0);
  const TransferState s = h.transfer.State();
  EXPECT_FALSE(s.updating);
  EXPECT_FALSE(s.watchdogArmed);
  EXPECT_EQ(s.stage, TransferStage::kSending);
  EXPECT_EQ(s.phase, TransferPhase::kData);
  EXPECT_EQ(s.packetIndex, 2);
  EXPECT_FALSE(h.transfer.WatchdogTick());  // disarmed
  h.transfer.ProgressTick();  // a redraw that was due when it gave up does not fill the bar
  EXPECT_EQ(h.window.LastProgress(), 0);
  const std::size_t before = h.sent.size();
  h.transfer.OnWriteComplete();  // nothing goes out after a time-out
  EXPECT_EQ(h.sent.size(), before);
}

// A late answer after a time-out: the transfer is over, so it moves nothing and sends nothing,
// at a page in the middle as at the last one (where it would otherwise send the reset packet
// and report success after "Time out.").
TEST(TransferWatchdog, LateAnswerAfterTimeOutMovesAndSendsNothing) {
  for (const bool lastPage : {false, true}) {
    SCOPED_TRACE(lastPage ? "last page" : "middle page");
    TransferHarness h(2);
    ASSERT_TRUE(h.transfer.OnStartClicked());
    h.Reply();
    const int pagesOut = lastPage ? 2 : 1;
    for (int k = 1; k < pagesOut * kPacketsPerPage; ++k) {
      if (k % kPacketsPerPage == 0)
        h.Reply();
      else
        h.transfer.OnWriteComplete();
    }
    while (!h.transfer.WatchdogTick()) {
    }
    const std::size_t sent = h.sent.size();
    const std::uint16_t index = h.transfer.State().packetIndex;
    h.Reply();
    h.transfer.OnWriteComplete();
    h.transfer.ProgressTick();
    EXPECT_EQ(h.sent.size(), sent);
    EXPECT_EQ(h.transfer.State().packetIndex, index);
    EXPECT_EQ(h.window.LastProgress(), 0);
    EXPECT_EQ(h.window.LastText(control::kStatusLine), "Time out.");
    EXPECT_EQ(h.transfer.State().stage, TransferStage::kSending);
  }
}

// By the time a late reply comes another image, or none, may be loaded: nothing is read
// outside it.
TEST(TransferWatchdog, LateReplyAfterTimeOutAndReloadStaysInsideThePayload) {
  TransferHarness h(2);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  for (int k = 1; k < 10; ++k) h.transfer.OnWriteComplete();
  while (!h.transfer.WatchdogTick()) {
  }
  h.payload.clear();
  h.payload.shrink_to_fit();
  h.payloadSize = 0;
  h.totalPackets = 0;
  const std::size_t sent = h.sent.size();
  h.Reply();
  h.Reply();
  EXPECT_EQ(h.sent.size(), sent);
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "Time out.");
}

TEST(TransferWatchdog, NotArmedWhileTheResetIsUnanswered) {
  TransferHarness h(0);
  ASSERT_TRUE(h.transfer.OnStartClicked());
  h.Reply();
  ASSERT_EQ(h.transfer.State().stage, TransferStage::kResetSent);
  for (int t = 0; t < 500; ++t) ASSERT_FALSE(h.transfer.WatchdogTick());
  EXPECT_EQ(h.window.LastText(control::kStatusLine), "RESET DEVICE");
}

}  // namespace
}  // namespace brelmox::test
