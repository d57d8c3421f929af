// SPDX-License-Identifier: MIT
#pragma once
// The writing side of one open hidraw node.
//
// A hidraw write blocks until the USB transfer has ended and cannot be cancelled: when the
// device stops reading, it blocks about five seconds and fails, and closing the descriptor from
// another thread does not wake it. So each channel has a worker thread that makes the writes,
// one whole report at a time, and signals the write's event when, and only when, it ended well.
//
// The worker is detached and owns everything it touches: the channel (through a shared
// pointer), hence the descriptor, its own copy of the report, and the event. Close only marks the
// channel closed and returns at once; a write that is stuck in the kernel ends on its own, its
// completion is dropped, the worker ends and the last reference lets the descriptor go (it is
// closed in the background, see descriptor_closer.h). Nothing waits for it, so neither Close nor
// the platform's destructor can hang on a device that does not read, and no thread outlives a
// write that the kernel ends.

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "hid/platform/hid_platform.h"
#include "hid/platform/linux/descriptor_closer.h"
#include "hid/platform/linux/kernel_write_watch.h"
#include "hid/platform/linux/linux_hidraw_reports.h"
#include "hid/thread_safety.h"

namespace brelmox {

class EventFd;

class HidrawWriteChannel {
 public:
  // Takes ownership of `fd`, makes it blocking and starts the worker. Throws std::system_error when
  // the worker cannot start (the descriptor is let go then).
  // `writes` hears when each write enters and leaves the kernel.
  static std::shared_ptr<HidrawWriteChannel> Open(HeldFd fd,
                                                  std::shared_ptr<KernelWriteWatch> writes);
  HidrawWriteChannel(const HidrawWriteChannel&) = delete;
  HidrawWriteChannel& operator=(const HidrawWriteChannel&) = delete;

  int fd() const { return fd_.get(); }

  // Hands one report to the worker. kRefused for anything but one whole report, while the
  // previous write has not ended, and after Close. kPending otherwise: `done` is then set once,
  // when the write has ended well, and never for a write that failed or that ends after Close.
  WriteStart Start(const std::uint8_t* data, std::size_t length,
                   const std::shared_ptr<EventFd>& done);

  // Refuses further writes and drops the completion of one under way. Returns at once.
  void Close();

 private:
  HidrawWriteChannel(HeldFd fd, std::shared_ptr<KernelWriteWatch> writes);
  void Run();

  const HeldFd fd_;
  const std::shared_ptr<KernelWriteWatch> writes_;
  Mutex mutex_;
  std::condition_variable wake_;
  bool closed_ GUARDED_BY(mutex_) = false;
  bool busy_ GUARDED_BY(mutex_) = false;
  std::array<std::uint8_t, kReportSize> report_ GUARDED_BY(mutex_){};
  std::shared_ptr<EventFd> done_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
