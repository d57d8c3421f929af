// SPDX-License-Identifier: MIT
#include "hid/platform/windows/overlapped_channel.h"

#include <algorithm>
#include <cstring>

namespace brelmox {

OverlappedChannel::OverlappedChannel(HANDLE handle, Direction direction)
    : handle_(handle),
      direction_(direction),
      ioEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      stopEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {
  if (ioEvent_ == nullptr || stopEvent_ == nullptr) {
    closed_ = true;  // refuses every I/O; Close only gives the handles back
    return;
  }
  watcher_ = std::thread(&OverlappedChannel::Watch, this);
}

OverlappedChannel::~OverlappedChannel() {
  Close(0);
}

bool OverlappedChannel::Begin(HANDLE done) {
  if (closed_ || inFlight_) return false;
  record_ = OVERLAPPED{};
  record_.hEvent = ioEvent_;
  done_ = done;
  transferred_ = 0;
  inFlight_ = true;
  ::ResetEvent(done);
  return true;
}

bool OverlappedChannel::StartRead(std::size_t length, HANDLE done) {
  std::lock_guard lock(mutex_);
  if (!Begin(done)) return false;
  buffer_.resize(length);
  if (ReadFile(handle_, buffer_.data(), static_cast<DWORD>(length), nullptr, &record_) ||
      GetLastError() == ERROR_IO_PENDING) {
    return true;  // the watcher sees it end, also when it has ended already
  }
  inFlight_ = false;
  return false;
}

std::size_t OverlappedChannel::TakeReadResult(std::uint8_t* out, std::size_t length) {
  std::unique_lock lock(mutex_);
  ended_.wait(lock, [this] { return !inFlight_ || closed_; });
  if (closed_) return 0;
  const std::size_t count = transferred_;
  std::memcpy(out, buffer_.data(), std::min({count, length, buffer_.size()}));
  transferred_ = 0;
  return count;
}

WriteStart OverlappedChannel::StartWrite(const std::uint8_t* data, std::size_t length,
                                         HANDLE done) {
  std::lock_guard lock(mutex_);
  if (!Begin(done)) return WriteStart::kRefused;
  buffer_.assign(data, data + length);
  if (WriteFile(handle_, buffer_.data(), static_cast<DWORD>(length), nullptr, &record_)) {
    return WriteStart::kCompletedAtOnce;  // the watcher signals `done` all the same
  }
  const DWORD error = GetLastError();
  // A failure that names no error is taken as under way, as the link expects of the system.
  if (error == ERROR_IO_PENDING || error == ERROR_SUCCESS) return WriteStart::kPending;
  inFlight_ = false;
  return WriteStart::kRefused;
}

void OverlappedChannel::Watch() {
  // This thread relays the ends of the link's reads and writes, so it keeps the workers' pace.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
  const HANDLE waits[] = {stopEvent_, ioEvent_};
  while (WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    std::lock_guard lock(mutex_);
    ::ResetEvent(ioEvent_);
    if (!inFlight_ || !HasOverlappedIoCompleted(&record_)) continue;
    DWORD count = 0;
    const bool succeeded = GetOverlappedResult(handle_, &record_, &count, FALSE) != FALSE;
    inFlight_ = false;
    transferred_ = succeeded ? count : 0;
    ended_.notify_all();
    if (!closed_ && (direction_ == Direction::kRead || succeeded)) ::SetEvent(done_);
  }
}

bool OverlappedChannel::Close(DWORD boundMilliseconds) {
  bool pending = false;
  {
    std::lock_guard lock(mutex_);
    if (shut_) return true;
    shut_ = true;
    if (!closed_ && inFlight_ && direction_ == Direction::kRead) ::SetEvent(done_);
    closed_ = true;
    pending = inFlight_;
    ended_.notify_all();
  }
  bool ended = true;
  if (pending) {
    CancelIoEx(handle_, &record_);
    // The record is the system's until the I/O has ended; poll it, bounded.
    const ULONGLONG until = GetTickCount64() + boundMilliseconds;
    while (!HasOverlappedIoCompleted(&record_) && GetTickCount64() < until) Sleep(1);
    ended = HasOverlappedIoCompleted(&record_);
  }
  if (watcher_.joinable()) {
    ::SetEvent(stopEvent_);
    watcher_.join();
  }
  if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  if (ended) {
    if (ioEvent_ != nullptr) ::CloseHandle(ioEvent_);
    if (stopEvent_ != nullptr) ::CloseHandle(stopEvent_);
  }
  return ended;
}

}  // namespace brelmox
