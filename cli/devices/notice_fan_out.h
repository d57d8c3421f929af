// SPDX-License-Identifier: MIT
#pragma once
// Device notices for several links over one platform. Each link registers its own receiver,
// but a platform keeps only one (a later registration replaces the earlier), so the tool
// registers this fan-out once and every link's registration lands in a slot of it.

#include <map>
#include <mutex>

#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

class NoticeFanOut final : public DeviceNoticeReceiver {
 public:
  explicit NoticeFanOut(HidPlatform& platform) : platform_(platform) {
    platform_.RegisterDeviceNotices(this);
  }
  ~NoticeFanOut() override { platform_.RegisterDeviceNotices(nullptr); }
  NoticeFanOut(const NoticeFanOut&) = delete;
  NoticeFanOut& operator=(const NoticeFanOut&) = delete;

  // Directs the notices of `slot` to `receiver` (nullptr: none), with the platform's promise:
  // once it returns, no call to the slot's earlier receiver is under way or will follow.
  void Register(const void* slot, DeviceNoticeReceiver* receiver) {
    std::lock_guard lock(mutex_);
    if (receiver == nullptr) {
      receivers_.erase(slot);
    } else {
      receivers_[slot] = receiver;
    }
  }

  // Any thread. The receivers only queue the notice, so delivering under the lock is short;
  // a receiver must not register from inside it.
  void PostDeviceNotice(DeviceNotice notice) override {
    std::lock_guard lock(mutex_);
    for (const auto& [slot, receiver] : receivers_) receiver->PostDeviceNotice(notice);
  }

 private:
  HidPlatform& platform_;
  std::mutex mutex_;
  std::map<const void*, DeviceNoticeReceiver*> receivers_;
};

}  // namespace brelmox::cli
