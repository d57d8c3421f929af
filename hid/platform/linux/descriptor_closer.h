// SPDX-License-Identifier: MIT
#pragma once
// Closes descriptors of device nodes off the caller's thread.
//
// Closing a hidraw node can block for seconds: while the kernel holds a write that the device
// does not take, every open and close of a hidraw node waits for it. The window thread and the
// link's reader (which the window thread joins) must never wait like that, so the layer hands
// each descriptor's final close to a closer. Its one thread starts when there is something to
// close and ends when the queue is empty; it holds the closer alive meanwhile, so dropping the
// closer never waits for a close either.

#include <deque>
#include <functional>
#include <memory>

#include "hid/thread_safety.h"

namespace brelmox {

// Closes one descriptor as close(2) does.
using FdCloser = std::function<void(int fd)>;

class DescriptorCloser : public std::enable_shared_from_this<DescriptorCloser> {
 public:
  // `close` closes one descriptor; close(2) when empty.
  static std::shared_ptr<DescriptorCloser> Make(FdCloser close = {});
  DescriptorCloser(const DescriptorCloser&) = delete;
  DescriptorCloser& operator=(const DescriptorCloser&) = delete;

  // Queues `fd` to be closed and returns at once. Only when no thread can be started does it
  // close on the calling thread.
  void Close(int fd);

 private:
  explicit DescriptorCloser(FdCloser close);
  void Run();

  const FdCloser close_;
  Mutex mutex_;
  std::deque<int> queue_ GUARDED_BY(mutex_);
  bool running_ GUARDED_BY(mutex_) = false;  // a thread is closing the queue
};

// A descriptor that the layer owns; letting it go hands its close to a DescriptorCloser.
class HeldFd {
 public:
  HeldFd(int fd, std::shared_ptr<DescriptorCloser> closer);
  ~HeldFd();
  HeldFd(HeldFd&& other) noexcept;
  HeldFd& operator=(HeldFd&&) = delete;
  HeldFd(const HeldFd&) = delete;
  HeldFd& operator=(const HeldFd&) = delete;

  int get() const { return fd_; }

 private:
  int fd_;
  std::shared_ptr<DescriptorCloser> closer_;
};

}  // namespace brelmox
