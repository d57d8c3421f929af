// SPDX-License-Identifier: MIT
// The read and write machinery of the Windows layer, over an overlapped named pipe that stands
// in for the device: the layer opens the pipe by its path as it opens a HID interface, one pipe
// instance for the read handle and one for the write handle.

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "hid/platform/windows/win32.h"
#include "hid/platform/windows/windows_hid.h"
#include "tests/support/filled_report.h"

namespace brelmox {
namespace {

// Overlapped I/O on the device's end of the pipe, waited for.
bool DeviceIo(HANDLE pipe, bool write, void* bytes, DWORD length, DWORD& done) {
  OVERLAPPED record{};
  record.hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  BOOL started = write ? WriteFile(pipe, bytes, length, nullptr, &record)
                       : ReadFile(pipe, bytes, length, nullptr, &record);
  const bool ok = (started || GetLastError() == ERROR_IO_PENDING) &&
                  GetOverlappedResult(pipe, &record, &done, TRUE);
  CloseHandle(record.hEvent);
  return ok;
}

class WindowsHidPipeTest : public ::testing::Test {
 protected:
  ~WindowsHidPipeTest() override {
    for (HANDLE end : {in_, out_}) {
      if (end != INVALID_HANDLE_VALUE) CloseHandle(end);
    }
  }

  // A new listening instance of the pipe; the next open by the layer connects to it. With no
  // buffer, a write waits until the device's end reads it, as a report waits for the device.
  HANDLE Instance() {
    HANDLE end = CreateNamedPipeA(path_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                  PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 2, 0, 0, 0,
                                  nullptr);
    EXPECT_NE(end, INVALID_HANDLE_VALUE);
    return end;
  }

  void OpenBoth() {
    in_ = Instance();
    read_ = platform_.OpenForRead(path_);
    out_ = Instance();
    write_ = platform_.OpenForWrite(path_);
    ASSERT_NE(read_, kNoHandle);
    ASSERT_NE(write_, kNoHandle);
  }

  void Send(std::vector<std::uint8_t> bytes) {
    DWORD done = 0;
    ASSERT_TRUE(DeviceIo(in_, true, bytes.data(), static_cast<DWORD>(bytes.size()), done));
  }

  std::vector<std::uint8_t> Receive() {
    std::vector<std::uint8_t> bytes(128);
    DWORD done = 0;
    if (!DeviceIo(out_, false, bytes.data(), static_cast<DWORD>(bytes.size()), done)) return {};
    bytes.resize(done);
    return bytes;
  }

  const std::string path_ = "\\\\.\\pipe\\brelmox-standin-" +
                            std::to_string(GetCurrentProcessId()) + "-" +
                            ::testing::UnitTest::GetInstance()->current_test_info()->name();
  WindowsHid platform_;
  HANDLE in_ = INVALID_HANDLE_VALUE;   // the device's end of the read handle
  HANDLE out_ = INVALID_HANDLE_VALUE;  // the device's end of the write handle
  PlatformHandle read_ = kNoHandle;
  PlatformHandle write_ = kNoHandle;
};

TEST_F(WindowsHidPipeTest, ReadsReportsIntoTheCallersBufferWithTheirLength) {
  OpenBoth();
  const PlatformEvent done = platform_.CreateEvent();
  for (const std::size_t length : {std::size_t{65}, std::size_t{64}}) {
    std::vector<std::uint8_t> sent = FilledReport(0x5A);
    sent.resize(length);
    std::vector<std::uint8_t> buffer(65, 0xEE);
    ASSERT_TRUE(platform_.StartRead(read_, buffer.data(), buffer.size(), done));
    Send(sent);
    platform_.WaitEvent(done);
    EXPECT_EQ(platform_.GetReadResult(read_, done), length);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), buffer.begin()));
    platform_.ResetEvent(done);
  }
}

TEST_F(WindowsHidPipeTest, AWriteReachesTheDeviceAndSignalsOnceItEnds) {
  OpenBoth();
  const PlatformEvent done = platform_.CreateEvent();
  const std::vector<std::uint8_t> report = FilledReport(0x55);
  const WriteStart start = platform_.StartWrite(write_, report.data(), report.size(), done);
  ASSERT_NE(start, WriteStart::kRefused);
  EXPECT_EQ(Receive(), report);
  platform_.WaitEvent(done);
}

TEST_F(WindowsHidPipeTest, CloseEndsAPendingReadAndLeavesItsBufferAlone) {
  OpenBoth();
  const PlatformEvent done = platform_.CreateEvent();
  std::vector<std::uint8_t> buffer(65, 0xEE);
  ASSERT_TRUE(platform_.StartRead(read_, buffer.data(), buffer.size(), done));
  platform_.CloseHandle(read_);
  // The read ended with the close, and delivered nothing.
  EXPECT_TRUE(platform_.IsEventSet(done));
  EXPECT_EQ(platform_.GetReadResult(read_, done), 0u);
  // What the device sends now reaches no buffer of the closed handle.
  platform_.ResetEvent(done);
  std::vector<std::uint8_t> late = FilledReport(0x77);
  DWORD sent = 0;
  DeviceIo(in_, true, late.data(), static_cast<DWORD>(late.size()), sent);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(65, 0xEE));
  EXPECT_FALSE(platform_.IsEventSet(done));
  EXPECT_FALSE(platform_.StartRead(read_, buffer.data(), buffer.size(), done));
}

TEST_F(WindowsHidPipeTest, AWriteThatFailsGivesNoCompletion) {
  OpenBoth();
  const PlatformEvent done = platform_.CreateEvent();
  const std::vector<std::uint8_t> report = FilledReport(0x5A);
  // The device goes away: its end of the pipe closes.
  CloseHandle(out_);
  out_ = INVALID_HANDLE_VALUE;
  const WriteStart start = platform_.StartWrite(write_, report.data(), report.size(), done);
  // Whether refused at once or failed once under way, the event stays clear; a close waits for
  // the write's end, so after it nothing can signal it any more.
  platform_.CloseHandle(write_);
  EXPECT_NE(start, WriteStart::kCompletedAtOnce);
  EXPECT_FALSE(platform_.IsEventSet(done));
}

TEST_F(WindowsHidPipeTest, CloseDuringAWriteTheDeviceDoesNotTakeSignalsNothing) {
  OpenBoth();
  const PlatformEvent done = platform_.CreateEvent();
  std::vector<std::uint8_t> report = FilledReport(0x5A);
  // The device's end never reads, so the write stays under way.
  ASSERT_EQ(platform_.StartWrite(write_, report.data(), report.size(), done), WriteStart::kPending);
  platform_.CloseHandle(write_);
  EXPECT_FALSE(platform_.IsEventSet(done));
  // What the device can still read is not the caller's buffer changed after the close.
  report.assign(report.size(), 0x11);
  const std::vector<std::uint8_t> received = Receive();
  EXPECT_TRUE(received.empty() || received == FilledReport(0x5A));
  EXPECT_FALSE(platform_.IsEventSet(done));
  EXPECT_EQ(platform_.StartWrite(write_, report.data(), report.size(), done), WriteStart::kRefused);
}

TEST_F(WindowsHidPipeTest, HandleNumbersAreNotReusedAndClosedOnesNameNothing) {
  std::set<PlatformHandle> seen;
  const PlatformEvent done = platform_.CreateEvent();
  for (int round = 0; round < 3; ++round) {
    HANDLE end = Instance();
    const PlatformHandle handle = platform_.OpenForWrite(path_);
    ASSERT_NE(handle, kNoHandle);
    EXPECT_TRUE(seen.insert(handle).second);
    platform_.CloseHandle(handle);
    CloseHandle(end);
    const std::uint8_t byte = 0;
    EXPECT_EQ(platform_.StartWrite(handle, &byte, 1, done), WriteStart::kRefused);
    EXPECT_EQ(platform_.GetReadResult(handle, done), 0u);
    EXPECT_FALSE(platform_.GetProductString(handle));
    EXPECT_FALSE(platform_.GetSerialNumberString(handle));
  }
  EXPECT_FALSE(seen.contains(done));
}

TEST_F(WindowsHidPipeTest, AHandleThatIsNoHidDeviceHasNoStringsOrAttributes) {
  OpenBoth();
  EXPECT_FALSE(platform_.GetManufacturerString(read_));
  EXPECT_FALSE(platform_.GetProductString(write_));
  EXPECT_FALSE(platform_.GetSerialNumberString(read_));
  EXPECT_FALSE(platform_.GetAttributes(read_));  // not a query handle
}

TEST(WindowsHidWorkers, RunAtTheHighestNormalPriority) {
  WindowsHid platform;
  std::atomic<int> priority = 0;
  std::thread worker([&] {
    platform.PrepareWorkerThread();
    priority = GetThreadPriority(GetCurrentThread());
  });
  worker.join();
  EXPECT_EQ(priority, THREAD_PRIORITY_HIGHEST);
}

}  // namespace
}  // namespace brelmox
