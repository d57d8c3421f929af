// SPDX-License-Identifier: MIT
#pragma once
// Device-interface notices of the HID class, heard by a message-only window that runs on a
// thread of its own, so a program without a window (the command-line tool) hears them too.

#include <future>
#include <mutex>
#include <thread>

#include "hid/platform/hid_platform.h"

namespace brelmox {

class DeviceNoticeWindow {
 public:
  DeviceNoticeWindow() = default;
  // Unregisters, destroys the window and ends its thread.
  ~DeviceNoticeWindow();
  DeviceNoticeWindow(const DeviceNoticeWindow&) = delete;
  DeviceNoticeWindow& operator=(const DeviceNoticeWindow&) = delete;

  // Directs notices to `receiver` (nullptr: to none). The window and its registration are made
  // at the first receiver and kept. After the call no call to an earlier receiver is under way.
  void SetReceiver(DeviceNoticeReceiver* receiver);

  // For the window procedure: hands a notice to the receiver.
  void Deliver(const DeviceNotice& notice);

 private:
  void Run(std::promise<void>& ready);

  std::mutex receiverMutex_;
  DeviceNoticeReceiver* receiver_ = nullptr;
  std::thread thread_;
  void* window_ = nullptr;  // HWND, once made
};

}  // namespace brelmox
