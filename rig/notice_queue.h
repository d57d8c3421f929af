// SPDX-License-Identifier: MIT
#pragma once
// Keeps device notices until the caller's "window thread" hands them to the session, as a
// window's message queue does.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

#include "hid/platform/hid_platform.h"

namespace brelmox::test {

class NoticeQueue : public DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(DeviceNotice notice) override {
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
    posted_.notify_all();
  }
  // Waits until a notice is waiting; false when the bound (hang protection only) passed first.
  bool WaitForAny(std::chrono::milliseconds bound = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    return posted_.wait_for(lock, bound, [&] { return !notices_.empty(); });
  }
  std::deque<DeviceNotice> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(notices_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<DeviceNotice> notices_;
};

}  // namespace brelmox::test
