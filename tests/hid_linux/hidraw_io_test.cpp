// SPDX-License-Identifier: MIT
// The read and write machinery of the hidraw layer, over stand-in nodes (stand_in_node.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <memory>
#include <thread>
#include <vector>

#include "hid/platform/linux/linux_hidraw.h"
#include "tests/hid_linux/stand_in_node.h"
#include "tests/support/filled_report.h"

namespace brelmox {
namespace {

// One stand-in device: reports come in on `in`, go out on `out`.
class HidrawIoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }

  HidrawIoTest() : platform_(std::make_unique<LinuxHidraw>(StandInAccess(Opener()))) {}

  NodeOpener Opener() {
    return [this](const std::string&, int flags) {
      return ::dup((flags & O_ACCMODE) == O_RDONLY ? in_.layer : out_.layer);
    };
  }

  // After this only the layer holds the device's descriptors, so the peer's end reports end of
  // file exactly when the layer has let go of them.
  void OpenBoth() {
    read_ = platform_->OpenForRead("/dev/hidraw-standin");
    write_ = platform_->OpenForWrite("/dev/hidraw-standin");
    ASSERT_NE(read_, kNoHandle);
    ASSERT_NE(write_, kNoHandle);
    in_.CloseLayer();
    out_.CloseLayer();
  }

  void Send(std::size_t length, std::uint8_t fill) {
    const std::vector<std::uint8_t> raw(length, fill);
    ASSERT_EQ(::send(in_.peer, raw.data(), raw.size(), 0), static_cast<ssize_t>(length));
  }

  // Opens the write handle with the device's queue full and starts a write, which therefore
  // blocks in the kernel as a hidraw write does when the device stops reading.
  void StartStuckWrite(PlatformEvent done, const std::vector<std::uint8_t>& report) {
    write_ = platform_->OpenForWrite("/dev/hidraw-standin");
    ASSERT_NE(write_, kNoHandle);
    const std::uint8_t filler = 0xFF;
    while (::send(out_.layer, &filler, 1, MSG_DONTWAIT) == 1) {
    }
    out_.CloseLayer();
    ASSERT_EQ(platform_->StartWrite(write_, report.data(), report.size(), done),
              WriteStart::kPending);
  }

  SocketPair in_;
  SocketPair out_;
  std::unique_ptr<LinuxHidraw> platform_;
  PlatformHandle read_ = kNoHandle;
  PlatformHandle write_ = kNoHandle;
};

TEST_F(HidrawIoTest, ReadGivesTheReportWithIdZeroInFront) {
  OpenBoth();
  const PlatformEvent done = platform_->CreateEvent();
  const struct {
    std::size_t sent;
    std::size_t result;
  } cases[] = {{64, 65}, {10, 11}, {100, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sent);
    Send(c.sent, 0xA5);
    std::array<std::uint8_t, 65> buffer;
    buffer.fill(0xEE);
    ASSERT_TRUE(platform_->StartRead(read_, buffer.data(), buffer.size(), done));
    platform_->WaitEvent(done);
    EXPECT_EQ(platform_->GetReadResult(read_, done), c.result);
    platform_->ResetEvent(done);
    if (c.result == 65) {
      EXPECT_EQ(buffer[0], 0x00);
      EXPECT_EQ(buffer[1], 0xA5);
      EXPECT_EQ(buffer[64], 0xA5);
    }
    if (c.result == 0) {
      EXPECT_EQ(buffer[0], 0xEE);  // an over-long report is not cut to fit
    }
  }
  platform_->CloseHandle(read_);
  platform_->CloseHandle(write_);
  platform_->DestroyEvent(done);
}

// The reader waits on another thread; the window thread ends the wait by closing the handle, or
// by setting the event as the link's Close does. Neither may deliver anything.
TEST_F(HidrawIoTest, CloseOrSetEventWakesAWaitingReadThatThenDeliversNothing) {
  for (const bool byClose : {true, false}) {
    SCOPED_TRACE(byClose ? "CloseHandle" : "SetEvent");
    SocketPair in;
    SocketPair later;  // opened while the old read may still be waiting
    LinuxHidraw platform(StandInAccess([&](const std::string& path, int) {
      return ::dup(path == "later" ? later.layer : in.layer);
    }));
    const PlatformHandle handle = platform.OpenForRead("first");
    ASSERT_NE(handle, kNoHandle);
    in.CloseLayer();
    const PlatformEvent done = platform.CreateEvent();
    std::array<std::uint8_t, 65> buffer;
    buffer.fill(0xEE);
    ASSERT_TRUE(platform.StartRead(handle, buffer.data(), buffer.size(), done));

    std::size_t result = 99;
    std::thread reader([&] {
      platform.WaitEvent(done);
      result = platform.GetReadResult(handle, done);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it reach its poll
    if (byClose) {
      platform.CloseHandle(handle);
      // A node opened now may get the closed descriptor's number from the system; a report
      // queued on it must stay with its own handle.
      const PlatformHandle fresh = platform.OpenForRead("later");
      ASSERT_NE(fresh, kNoHandle);
      later.CloseLayer();
      const std::uint8_t byte = 0x42;
      ASSERT_EQ(::send(later.peer, &byte, 1, 0), 1);
      reader.join();
      const PlatformEvent freshDone = platform.CreateEvent();
      std::array<std::uint8_t, 65> freshBuffer{};
      ASSERT_TRUE(platform.StartRead(fresh, freshBuffer.data(), freshBuffer.size(), freshDone));
      platform.WaitEvent(freshDone);
      EXPECT_EQ(platform.GetReadResult(fresh, freshDone), 2u);
      EXPECT_EQ(freshBuffer[1], 0x42);
      EXPECT_FALSE(platform.StartRead(handle, buffer.data(), buffer.size(), done));
    } else {
      platform.SetEvent(done);
      reader.join();
      // The read is still under way; closing ends it without a report.
      platform.CloseHandle(handle);
      EXPECT_EQ(platform.GetReadResult(handle, done), 0u);
    }
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(buffer[0], 0xEE);
    EXPECT_EQ(buffer[1], 0xEE);
    EXPECT_TRUE(LayerLetGo(in));
  }
}

TEST_F(HidrawIoTest, UnplugEndsTheReadWithNothingAndNoFurtherReadStarts) {
  OpenBoth();
  const PlatformEvent done = platform_->CreateEvent();
  std::array<std::uint8_t, 65> buffer{};
  ASSERT_TRUE(platform_->StartRead(read_, buffer.data(), buffer.size(), done));
  in_.ClosePeer();
  platform_->WaitEvent(done);
  EXPECT_EQ(platform_->GetReadResult(read_, done), 0u);
  platform_->ResetEvent(done);
  // Reads on a vanished node would all end at once; none starts, so the reader rests.
  EXPECT_FALSE(platform_->StartRead(read_, buffer.data(), buffer.size(), done));
  EXPECT_EQ(platform_->GetReadResult(read_, done), 0u);
}

TEST_F(HidrawIoTest, EachWriteThatEndsWellSignalsOnceAndGoesOutWhole) {
  OpenBoth();
  const PlatformEvent done = platform_->CreateEvent();
  for (std::uint8_t i = 1; i <= 5; ++i) {
    SCOPED_TRACE(static_cast<int>(i));
    const auto report = FilledReport(i);
    ASSERT_EQ(platform_->StartWrite(write_, report.data(), report.size(), done),
              WriteStart::kPending);
    platform_->WaitEvent(done);
    // The report is on the wire before its completion, and it is the only one.
    std::vector<std::uint8_t> message(128);
    ASSERT_EQ(::recv(out_.peer, message.data(), message.size(), MSG_DONTWAIT), 65);
    message.resize(65);
    EXPECT_EQ(message, report);
    EXPECT_EQ(::recv(out_.peer, message.data(), message.size(), MSG_DONTWAIT), -1);
    platform_->ResetEvent(done);
  }
  platform_->CloseHandle(write_);
  EXPECT_TRUE(LayerLetGo(out_));
  EXPECT_FALSE(platform_->IsEventSet(done));  // no late second signal for any of them
}

TEST_F(HidrawIoTest, RefusesAnythingButOneWholeReportOnAWriteHandle) {
  OpenBoth();
  const PlatformEvent done = platform_->CreateEvent();
  auto report = FilledReport(7);
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), 64, done), WriteStart::kRefused);
  report.push_back(0);
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), 66, done), WriteStart::kRefused);
  report.pop_back();
  report[0] = 0x01;
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), 65, done), WriteStart::kRefused);
  report[0] = 0x00;
  EXPECT_EQ(platform_->StartWrite(read_, report.data(), 65, done), WriteStart::kRefused);
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), 65, kNoEvent), WriteStart::kRefused);
  platform_->CloseHandle(write_);
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), 65, done), WriteStart::kRefused);

  EXPECT_TRUE(LayerLetGo(out_));  // nothing was sent
  EXPECT_FALSE(platform_->IsEventSet(done));
}

TEST_F(HidrawIoTest, AStuckWriteNeitherHoldsUpCloseNorSignalsAfterIt) {
  const PlatformEvent done = platform_->CreateEvent();
  const auto report = FilledReport(9);
  StartStuckWrite(done, report);
  EXPECT_EQ(platform_->StartWrite(write_, report.data(), report.size(), done),
            WriteStart::kRefused);  // one write at a time
  platform_->CloseHandle(write_);   // returns although the write cannot end yet

  // The device reads again: the stuck write ends on its own, with nothing delivered after the
  // close, and its worker lets go of the descriptor.
  std::vector<std::vector<std::uint8_t>> received;
  EXPECT_TRUE(LayerLetGo(out_, &received));
  EXPECT_EQ(received.back(), report);
  EXPECT_FALSE(platform_->IsEventSet(done));
}

TEST_F(HidrawIoTest, AFailedWriteSignalsNothing) {
  OpenBoth();
  out_.ClosePeer();  // the device is gone: the write fails
  const PlatformEvent done = platform_->CreateEvent();
  const auto report = FilledReport(3);
  ASSERT_EQ(platform_->StartWrite(write_, report.data(), report.size(), done),
            WriteStart::kPending);
  // The channel takes the next write once the failed one has ended.
  while (platform_->StartWrite(write_, report.data(), report.size(), done) ==
         WriteStart::kRefused) {
    std::this_thread::yield();
  }
  EXPECT_FALSE(platform_->IsEventSet(done));
}

TEST_F(HidrawIoTest, DestroyingThePlatformDoesNotWaitForAStuckWrite) {
  StartStuckWrite(platform_->CreateEvent(), FilledReport(5));
  platform_.reset();
  // The worker outlives the platform only until its write ends.
  EXPECT_TRUE(LayerLetGo(out_));
}

}  // namespace
}  // namespace brelmox
