// SPDX-License-Identifier: MIT
#pragma once
// A manual-reset event on an eventfd: set while its counter is above zero. Waiting polls the
// descriptor without consuming it, so any number of waiters see the event stay set until Reset,
// and the same descriptor can sit in one poll() with a device node.
//
// A read in progress is driven by the thread that waits for its event (see HidrawReadChannel);
// the event therefore remembers the read that will set it.

#include <memory>

#include "hid/thread_safety.h"

namespace brelmox {

class HidrawReadChannel;

class EventFd {
 public:
  // Throws std::system_error when no eventfd can be made.
  EventFd();
  ~EventFd();
  EventFd(const EventFd&) = delete;
  EventFd& operator=(const EventFd&) = delete;

  int fd() const { return fd_; }
  void Set();
  void Reset();
  bool IsSet() const;
  // Blocks until the event is set (returns at once when it already is).
  void Wait() const;

  void AttachRead(std::weak_ptr<HidrawReadChannel> read);
  std::shared_ptr<HidrawReadChannel> AttachedRead() const;

 private:
  const int fd_;
  mutable Mutex mutex_;
  std::weak_ptr<HidrawReadChannel> read_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
