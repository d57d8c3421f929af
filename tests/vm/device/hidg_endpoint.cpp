// SPDX-License-Identifier: MIT
#include "tests/vm/device/hidg_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace brelmox::vm {

namespace {

// Moves whole reports through one non-blocking descriptor, which the constructor opens and the
// destructor closes. Read and Write poll for readiness through WaitFor, then try a single
// transfer. When that ends in EAGAIN or EINTR they go back to polling; a time-out or error goes
// straight to the caller.
HidgEndpoint::Result WaitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  int n;
  do {
    n = poll(&p, 1, timeoutMs);
  } while (n < 0 && errno == EINTR);
  if (n == 0) return HidgEndpoint::Result::kTimeout;
  if (n < 0 || (p.revents & (POLLERR | POLLNVAL))) return HidgEndpoint::Result::kError;
  return HidgEndpoint::Result::kOk;
}

}  // namespace

// Check IsOpen first: poll skips a negative descriptor, so after a failed open Read would end in
// kTimeout, not kError.
HidgEndpoint::HidgEndpoint(const std::string& path)
    : fd_(open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) {}

HidgEndpoint::~HidgEndpoint() {
  if (fd_ >= 0) close(fd_);
}

HidgEndpoint::Result HidgEndpoint::Read(Report& report, int timeoutMs) {
  for (;;) {
    if (Result r = WaitFor(fd_, POLLIN, timeoutMs); r != Result::kOk) return r;
    ssize_t n = read(fd_, report.data(), report.size());
    if (n == static_cast<ssize_t>(report.size())) return Result::kOk;
    // A report of another length is the host's fault and ends the conversation.
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return Result::kError;
  }
}

HidgEndpoint::Result HidgEndpoint::Write(const Report& report, int timeoutMs) {
  for (;;) {
    if (Result r = WaitFor(fd_, POLLOUT, timeoutMs); r != Result::kOk) return r;
    ssize_t n = write(fd_, report.data(), report.size());
    if (n == static_cast<ssize_t>(report.size())) return Result::kOk;
    // A partial write, say 40 of 64 bytes, is an error and is not resumed.
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) return Result::kError;
  }
}

}  // namespace brelmox::vm
