// SPDX-License-Identifier: MIT
#include "hid/platform/linux/hidraw_read_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <utility>

#include "hid/platform/linux/event_fd.h"
#include "hid/platform/linux/linux_hidraw_reports.h"

namespace brelmox {
namespace {

// Large enough for any HID report, so that an over-long one is seen as such, not cut.
constexpr std::size_t kLargestReport = 4096;

}  // namespace

HidrawReadChannel::HidrawReadChannel(HeldFd fd) : fd_(std::move(fd)) {
  const int flags = ::fcntl(fd_.get(), F_GETFL);
  if (flags >= 0) ::fcntl(fd_.get(), F_SETFL, flags | O_NONBLOCK);
}

bool HidrawReadChannel::Start(std::uint8_t* buffer, std::size_t length,
                              const std::shared_ptr<EventFd>& done) {
  {
    MutexLock lock(mutex_);
    lastCount_ = 0;
    if (closed_ || gone_ || pending_ || buffer == nullptr || !done) return false;
    pending_ = true;
    buffer_ = buffer;
    length_ = length;
    done_ = done;
  }
  done->AttachRead(weak_from_this());
  return true;
}

bool HidrawReadChannel::WaitStep(const EventFd& event) {
  std::shared_ptr<EventFd> done;
  {
    MutexLock lock(mutex_);
    if (!pending_ || done_.get() != &event) return false;
    done = done_;
  }
  std::array<pollfd, 2> fds{{{fd_.get(), POLLIN, 0}, {done->fd(), POLLIN, 0}}};
  const int ready = ::poll(fds.data(), fds.size(), -1);

  MutexLock lock(mutex_);
  if (!pending_ || done_ != done) return true;  // ended meanwhile
  if (ready < 0) {
    if (errno == EINTR || errno == EAGAIN) return true;
    gone_ = true;  // poll itself fails: end the read rather than spin on it
    Finish(0);
  } else if (fds[0].revents & POLLIN) {
    ReadReport();
  } else if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
    gone_ = true;
    Finish(0);
  }
  return true;
}

void HidrawReadChannel::ReadReport() {
  std::array<std::uint8_t, kLargestReport> raw;
  const ssize_t got = ::read(fd_.get(), raw.data(), raw.size());
  if (got > 0) {
    Finish(FrameInputReport({raw.data(), static_cast<std::size_t>(got)}, {buffer_, length_}));
  } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
    // Nothing after all: wait again.
  } else {
    // End of file or a hard error (hidraw answers ENODEV or EIO once the device is gone).
    gone_ = true;
    Finish(0);
  }
}

void HidrawReadChannel::Finish(std::size_t count) {
  pending_ = false;
  lastCount_ = count;
  buffer_ = nullptr;
  std::shared_ptr<EventFd> done = std::move(done_);
  done->Set();
}

std::size_t HidrawReadChannel::AwaitResult() {
  for (;;) {
    std::shared_ptr<EventFd> done;
    {
      MutexLock lock(mutex_);
      if (!pending_) return lastCount_;
      done = done_;
    }
    if (done->IsSet()) {
      // Set by someone else while the read is under way (Finish clears pending_ first).
      MutexLock lock(mutex_);
      return pending_ ? 0 : lastCount_;
    }
    WaitStep(*done);
  }
}

void HidrawReadChannel::Close() {
  MutexLock lock(mutex_);
  closed_ = true;
  if (pending_) Finish(0);
}

}  // namespace brelmox
