// SPDX-License-Identifier: MIT
// Opens and closes wait while a write is held in the kernel, and only then.

#include "hid/platform/linux/kernel_write_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

namespace brelmox {
namespace {

TEST(KernelWriteWatch, PassesAtOnceUnlessAWriteIsHeld) {
  KernelWriteWatch watch;
  watch.AwaitNoHeldWrite();  // no write at all
  {
    const KernelWriteWatch::InKernel young(watch);
    watch.AwaitNoHeldWrite(std::chrono::hours(1));  // a write under way, not held
  }
  watch.AwaitNoHeldWrite(std::chrono::milliseconds(0));  // it has left
}

TEST(KernelWriteWatch, WaitsUntilTheHeldWriteLeaves) {
  KernelWriteWatch watch;
  std::optional<KernelWriteWatch::InKernel> held;
  held.emplace(watch);
  std::atomic<bool> passed = false;
  std::thread closer([&] {
    watch.AwaitNoHeldWrite(std::chrono::milliseconds(0));
    passed = true;
  });
  // Gives the closer a chance to pass wrongly; it must still be waiting.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_FALSE(passed);
  held.reset();
  closer.join();
  EXPECT_TRUE(passed);
}

}  // namespace
}  // namespace brelmox
