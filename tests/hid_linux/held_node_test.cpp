// SPDX-License-Identifier: MIT
// A node that the kernel holds: while a hidraw write is stuck there, every open and close of a
// hidraw node waits for it, for seconds. The window thread (and the reader that it joins) must
// not wait with it. Here stand-in opens and closes wait until the test lets them go.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "hid/platform/linux/linux_hidraw.h"
#include "tests/hid_linux/stand_in_node.h"

namespace brelmox {
namespace {

constexpr std::chrono::milliseconds kHangGuard(kHangGuardMs);

// Holds every call that passes through it until the test opens it. It opens by itself after the
// hang guard, so that a caller wrongly waiting for it fails the test instead of hanging it.
class Gate {
 public:
  // Makes `call` once the gate is open, and gives its result.
  template <typename Call>
  auto Pass(Call call) {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, kHangGuard, [this] { return open_; });
    ++passed_;
    changed_.notify_all();
    return call();  // under the lock: AwaitPassed sees what it did
  }
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  bool AwaitEntered() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [this] { return entered_ > 0; });
  }
  bool AwaitPassed(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kHangGuard, [&] { return passed_ >= count; });
  }
  int passed() {
    std::lock_guard lock(mutex_);
    return passed_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
  int entered_ = 0;
  int passed_ = 0;
};

// The watchdog ends a transfer: the window thread closes both handles while the reader waits,
// then joins the reader, and the program may end. None of them may wait for the close.
TEST(HeldNode, NeitherCloseHandleNorTheReaderNorTheDestructorWaitsForTheClose) {
  SocketPair in;
  SocketPair out;
  Gate gate;
  NodeAccess access = StandInAccess([&](const std::string&, int flags) {
    return ::dup((flags & O_ACCMODE) == O_RDONLY ? in.layer : out.layer);
  });
  access.close = [&](int fd) { gate.Pass([fd] { ::close(fd); }); };
  auto platform = std::make_unique<LinuxHidraw>(std::move(access));
  const PlatformHandle read = platform->OpenForRead("held");
  const PlatformHandle write = platform->OpenForWrite("held");
  ASSERT_NE(read, kNoHandle);
  ASSERT_NE(write, kNoHandle);
  in.CloseLayer();
  out.CloseLayer();

  const PlatformEvent done = platform->CreateEvent();
  std::array<std::uint8_t, 65> buffer{};
  ASSERT_TRUE(platform->StartRead(read, buffer.data(), buffer.size(), done));
  std::size_t result = 99;
  std::thread reader([&] {
    platform->WaitEvent(done);
    result = platform->GetReadResult(read, done);
  });
  // Let the reader reach its poll: it then holds the channel, and may be the one to let it go.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  platform->CloseHandle(read);
  reader.join();
  platform->CloseHandle(write);
  platform->DestroyEvent(done);
  platform.reset();

  EXPECT_EQ(result, 0u);
  ASSERT_TRUE(gate.AwaitEntered());  // a close was handed over...
  EXPECT_EQ(gate.passed(), 0);       // ...and nobody waited for it
  gate.Open();
  // Once the kernel lets go, both descriptors are closed.
  ASSERT_TRUE(gate.AwaitPassed(2));
  EXPECT_TRUE(LayerLetGo(in));
  EXPECT_TRUE(LayerLetGo(out));
}

// The link retries its open every 100 ms while the kernel holds the node. Each try must give up
// soon, none may start a second open behind the held one, and the held open's descriptor must be
// closed when it finally comes, whether or not the platform still exists.
TEST(HeldNode, OpensGiveUpWithoutPilingUpAndTheLateDescriptorIsClosed) {
  for (const bool destroyFirst : {false, true}) {
    SCOPED_TRACE(destroyFirst ? "platform destroyed while the open is held" : "platform kept");
    SocketPair held;
    SocketPair later;
    Gate gate;
    std::atomic<int> opens = 0;
    auto platform = std::make_unique<LinuxHidraw>([&](const std::string&, int) {
      const bool first = ++opens == 1;
      return gate.Pass([&] { return ::dup(first ? held.layer : later.layer); });
    });

    EXPECT_EQ(platform->OpenForRead("held"), kNoHandle);
    EXPECT_EQ(gate.passed(), 0);  // given up while the open was still held
    EXPECT_EQ(platform->OpenForWrite("held"), kNoHandle);
    EXPECT_EQ(platform->ProbeAccess("held"), InterfaceAccess::kOtherError);
    EXPECT_EQ(platform->OpenForRead("held"), kNoHandle);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(gate.passed(), 0);

    if (destroyFirst) platform.reset();
    gate.Open();
    ASSERT_TRUE(gate.AwaitPassed(1));  // the held open has its descriptor now
    held.CloseLayer();
    EXPECT_TRUE(LayerLetGo(held));
    if (destroyFirst) continue;

    // The node is free again: a later try opens it (retried, as the link does, should this
    // machine be too slow for one try).
    PlatformHandle reopened = kNoHandle;
    const auto giveUp = std::chrono::steady_clock::now() + kHangGuard;
    while (reopened == kNoHandle && std::chrono::steady_clock::now() < giveUp) {
      reopened = platform->OpenForRead("held");
      if (reopened == kNoHandle) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(reopened, kNoHandle);
    platform->CloseHandle(reopened);
    EXPECT_TRUE(gate.AwaitPassed(opens));  // every open has left the test's stand-ins
    later.CloseLayer();
    EXPECT_TRUE(LayerLetGo(later));
  }
}

}  // namespace
}  // namespace brelmox
