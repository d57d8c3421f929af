// SPDX-License-Identifier: MIT
#include "hid/platform/linux/event_fd.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace brelmox {
namespace {

int MakeEventFd() {
  const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

// Waits for the descriptor to become readable; timeoutMs -1 waits without limit.
bool PollReadable(int fd, int timeoutMs) {
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, timeoutMs);
    if (ready >= 0) return ready > 0;
    if (errno != EINTR && errno != EAGAIN) return false;
  }
}

}  // namespace

EventFd::EventFd() : fd_(MakeEventFd()) {}

EventFd::~EventFd() {
  ::close(fd_);
}

void EventFd::Set() {
  const std::uint64_t one = 1;
  // Can only fail when the counter is full, which leaves the event set all the same.
  [[maybe_unused]] const auto written = ::write(fd_, &one, sizeof one);
}

void EventFd::Reset() {
  std::uint64_t count = 0;
  // EAGAIN means it was clear already.
  [[maybe_unused]] const auto got = ::read(fd_, &count, sizeof count);
}

bool EventFd::IsSet() const {
  return PollReadable(fd_, 0);
}

void EventFd::Wait() const {
  while (!PollReadable(fd_, -1)) {
  }
}

void EventFd::AttachRead(std::weak_ptr<HidrawReadChannel> read) {
  MutexLock lock(mutex_);
  read_ = std::move(read);
}

std::shared_ptr<HidrawReadChannel> EventFd::AttachedRead() const {
  MutexLock lock(mutex_);
  return read_.lock();
}

}  // namespace brelmox
