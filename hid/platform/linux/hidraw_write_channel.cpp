// SPDX-License-Identifier: MIT
#include "hid/platform/linux/hidraw_write_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "hid/platform/linux/event_fd.h"

namespace brelmox {

// Writes whole reports to a hidraw node from a detached worker and sets the caller's event once a
// report has gone out in full. Start copies one report under mutex_ and wakes Run, which writes it
// with the mutex released and then frees the slot. busy_ spans that whole time, so at most one
// report is held. Close only raises closed_, which ends the worker once it is idle.
HidrawWriteChannel::HidrawWriteChannel(HeldFd fd, std::shared_ptr<KernelWriteWatch> writes)
    : fd_(std::move(fd)), writes_(std::move(writes)) {
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags & ~O_NONBLOCK);
}

std::shared_ptr<HidrawWriteChannel> HidrawWriteChannel::Open(
    HeldFd fd, std::shared_ptr<KernelWriteWatch> writes) {
  std::shared_ptr<HidrawWriteChannel> channel(
      new HidrawWriteChannel(std::move(fd), std::move(writes)));
  std::thread([channel] { channel->Run(); }).detach();
  return channel;
}

WriteStart HidrawWriteChannel::Start(const std::uint8_t* data, std::size_t length,
                                     const std::shared_ptr<EventFd>& done) {
  if (!IsWholeOutputReport(data, length) || !done) return WriteStart::kRefused;
  {
    MutexLock lock(mutex_);
    if (closed_ || busy_) return WriteStart::kRefused;
    std::copy_n(data, report_.size(), report_.begin());
    busy_ = true;
    done_ = done;
  }
  wake_.notify_one();
  return WriteStart::kPending;
}

void HidrawWriteChannel::Close() {
  {
    MutexLock lock(mutex_);
    closed_ = true;
  }
  wake_.notify_one();
}

void HidrawWriteChannel::Run() {
  MutexLock lock(mutex_);
  for (;;) {
    wake_.wait(lock.ForWait(), [this]() REQUIRES(mutex_) { return busy_ || closed_; });
    // busy_ decides, not closed_: a report accepted just before Close is still written, and only
    // its completion is dropped.
    if (!busy_) return;  // closed and idle
    const auto report = report_;
    lock.Unlock();
    ssize_t written = 0;
    {
      const KernelWriteWatch::InKernel inKernel(*writes_);
      do {
        written = ::write(fd_.get(), report.data(), report.size());
      } while (written < 0 && errno == EINTR);
    }
    lock.Lock();
    // Cleared before the event is set, so a caller woken by it can hand over the next report
    // without being refused.
    busy_ = false;
    const std::shared_ptr<EventFd> done = std::move(done_);
    // A failed write yields no completion: the transfer must not run on past a lost report.
    if (written == static_cast<ssize_t>(report.size()) && !closed_) done->Set();
  }
}

}  // namespace brelmox
