// SPDX-License-Identifier: MIT
#include "hid/platform/linux/descriptor_closer.h"

#include <unistd.h>

#include <system_error>
#include <thread>
#include <utility>

namespace brelmox {

// Close queues descriptors and a detached thread drains them; running_, guarded by mutex_, keeps
// that to one Run at a time. HeldFd feeds the queue from its destructor.
std::shared_ptr<DescriptorCloser> DescriptorCloser::Make(FdCloser close) {
  if (!close) close = [](int fd) { ::close(fd); };
  return std::shared_ptr<DescriptorCloser>(new DescriptorCloser(std::move(close)));
}

DescriptorCloser::DescriptorCloser(FdCloser close) : close_(std::move(close)) {}

void DescriptorCloser::Close(int fd) {
  if (fd < 0) return;
  {
    MutexLock lock(mutex_);
    queue_.push_back(fd);
    if (running_) return;
    running_ = true;
  }
  try {
    std::thread([self = shared_from_this()] { self->Run(); }).detach();
  } catch (const std::system_error&) {
    Run();  // no thread to be had: a descriptor left open would be worse than the wait
  }
}

void DescriptorCloser::Run() {
  MutexLock lock(mutex_);
  while (!queue_.empty()) {
    const int fd = queue_.front();
    queue_.pop_front();
    // Unlocked during the slow close so that other threads can keep queueing.
    lock.Unlock();
    close_(fd);
    lock.Lock();
  }
  // Cleared under the same lock as the empty test, so a descriptor queued later starts a new run
  // instead of being stranded.
  running_ = false;
}

HeldFd::HeldFd(int fd, std::shared_ptr<DescriptorCloser> closer)
    : fd_(fd), closer_(std::move(closer)) {}

// The source is left with -1, so its destructor closes nothing.
HeldFd::HeldFd(HeldFd&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), closer_(std::move(other.closer_)) {}

HeldFd::~HeldFd() {
  if (fd_ >= 0) closer_->Close(fd_);
}

}  // namespace brelmox
