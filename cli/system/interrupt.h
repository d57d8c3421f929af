// SPDX-License-Identifier: MIT
#pragma once
// Ctrl-C and the stop signals during a run. The signal handler does nothing but count the signal
// in an atomic flag; the run's loop looks at the flag on each tick and does the real work (the
// question, closing the links, the record) on its own thread.

#include <atomic>

namespace brelmox::cli {

class InterruptFlag {
 public:
  // Ctrl-C. Async-signal-safe.
  void Raise() { count_.fetch_add(1, std::memory_order_relaxed); }
  // A stop signal (SIGTERM, SIGHUP, the console closed): a stop that nobody can be asked to
  // confirm. Async-signal-safe. Returns whether one had come before.
  bool RaiseStop() { return stopped_.exchange(true, std::memory_order_relaxed); }
  // The number of Ctrl-Cs since the last call, and starts counting afresh.
  int Take() { return count_.exchange(0, std::memory_order_relaxed); }
  // Whether a stop signal has come; it stays so.
  bool Stopped() const { return stopped_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int> count_{0};
  std::atomic<bool> stopped_{false};
  static_assert(std::atomic<int>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};

// Routes Ctrl-C and the stop signals to `flag` for the life of the object, and restores the
// previous handlers after: SIGINT, SIGTERM and SIGHUP on POSIX systems (interrupt_posix.cpp); on
// Windows the console's control handler for Ctrl-C and Ctrl-Break, and for its close, log-off and
// shutdown events (interrupt_windows.cpp). A second stop signal ends the process at once.
//
// On POSIX systems it also ignores SIGPIPE meanwhile: a reader of the output that goes away
// (`| head`) must not kill the program in the middle of writing a device; the run sees its output
// fail instead (RunStop::OutputGone).
class ScopedInterruptHandler {
 public:
  explicit ScopedInterruptHandler(InterruptFlag& flag);
  ~ScopedInterruptHandler();
  ScopedInterruptHandler(const ScopedInterruptHandler&) = delete;
  ScopedInterruptHandler& operator=(const ScopedInterruptHandler&) = delete;
};

}  // namespace brelmox::cli
