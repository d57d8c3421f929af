// SPDX-License-Identifier: MIT
// brelmox-vm-notices: listens to the system HID layer's device notices, as the updater's
// window does, and prints each one as "NOTICE: <arrival|remove|other> <interface path>".
// Ends after --count notices, or fails after --seconds.

#include <CLI/CLI.hpp>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "hid/platform/system_platform.h"

namespace {

// Prints device notices as they come and turns their number into the exit code. main registers the
// receiver with the platform and then blocks in WaitFor, while PostDeviceNotice prints a line,
// raises the count and wakes the waiter. The mutex guards the count, so notices may come in on
// another thread.
class PrintingReceiver : public brelmox::DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(brelmox::DeviceNotice notice) override {
    using Event = brelmox::DeviceNotice::Event;
    const char* what = notice.event == Event::kArrival          ? "arrival"
                       : notice.event == Event::kRemoveComplete ? "remove"
                                                                : "other";
    std::printf("NOTICE: %s %s%s\n", what, notice.interfaceName.c_str(),
                notice.isDeviceInterface ? "" : " (not a device interface)");
    // Taken only after printing, so the line of the last awaited notice is written before main can
    // wake and finish.
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.notify_all();
  }

  bool WaitFor(int count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // The condition is tested before sleeping, so notices that came before this call count too,
    // and a count of 0 returns at once.
    return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  int count = 1;
  int seconds = 30;
  CLI::App app{"Prints the device notices of the system HID layer"};
  app.add_option("--count", count, "end after this many notices");
  app.add_option("--seconds", seconds, "give up after this long");
  CLI11_PARSE(app, argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  // Declared before the platform, so it is destroyed after it: the platform is given its bare
  // address.
  PrintingReceiver receiver;
  const auto platform = brelmox::MakeSystemHidPlatform();
  platform->RegisterDeviceNotices(&receiver);
  std::printf("NOTICES: listening\n");
  const bool all = receiver.WaitFor(count, std::chrono::seconds(seconds));
  platform->RegisterDeviceNotices(nullptr);
  if (!all) std::printf("NOTICES: fewer than %d notices in %d s\n", count, seconds);
  // With --count 3 and two notices within the limit, this returns 1.
  return all ? 0 : 1;
}
