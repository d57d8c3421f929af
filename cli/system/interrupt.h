// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-C during an update. The signal handler does nothing but count the signal in an atomic
// flag; the update loop looks at the flag on each tick and does the real work (the question,
// closing the link) on its own thread.

#include <atomic>

namespace brelmox::cli {

class InterruptFlag {
 public:
  // Async-signal-safe.
  void Raise() { count_.fetch_add(1, std::memory_order_relaxed); }
  // The number of interrupts since the last call, and starts counting afresh.
  int Take() { return count_.exchange(0, std::memory_order_relaxed); }

 private:
  std::atomic<int> count_{0};
  static_assert(std::atomic<int>::is_always_lock_free);
};

// Routes Ctrl-C to `flag` for the life of the object, and restores the previous handlers after:
// SIGINT on POSIX systems (interrupt_posix.cpp), the console's control handler for Ctrl-C and
// Ctrl-Break on Windows (interrupt_windows.cpp). On POSIX systems it also ignores SIGPIPE
// meanwhile: a reader of the output that goes away (`| head`) must not kill the program in the
// middle of an update; the update goes on and its output is lost.
class ScopedInterruptHandler {
 public:
  explicit ScopedInterruptHandler(InterruptFlag& flag);
  ~ScopedInterruptHandler();
  ScopedInterruptHandler(const ScopedInterruptHandler&) = delete;
  ScopedInterruptHandler& operator=(const ScopedInterruptHandler&) = delete;
};

}  // namespace brelmox::cli
