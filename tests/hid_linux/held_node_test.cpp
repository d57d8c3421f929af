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

#include "hid/platform/linux_hidraw.h"
#include "tests/hid_linux/stand_in_node.h"

namespace brelmox {
namespace {

constexpr std::chrono::milliseconds kHangGuard(kHangGuardMs);

// Holds every call that passes through it until the test opens it. It opens by itself after the
// hang guard, so that a caller wrongly waiting for it fails the test instead of hanging it.
class Gate {
 public:
  void Pass() {
    std::unique_lock lock(mutex_);
    ++entered_;
    changed_.notify_all();
    changed_.wait_for(lock, kHangGuard, [this] { return open_; });
    ++passed_;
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
  auto platform = std::make_unique<LinuxHidraw>(
      NodeAccess{.open =
                     [&](const std::string&, int flags) {
                       return ::dup((flags & O_ACCMODE) == O_RDONLY ? in.layer : out.layer);
                     },
                 .close =
                     [&](int fd) {
                       gate.Pass();
                       ::close(fd);
                     },
                 .openBound = kHangGuard});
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
      gate.Pass();
      return ::dup(first ? held.layer : later.layer);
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
    later.CloseLayer();
    EXPECT_TRUE(LayerLetGo(later));
  }
}

}  // namespace
}  // namespace brelmox
