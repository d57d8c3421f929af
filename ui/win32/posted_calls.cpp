/*
 * Passes closures through a mutex-guarded queue: other threads append, and the window thread
 * drains it before running its own.
 */
#include "ui/win32/posted_calls.h"

namespace brelmox::win32 {

void PostedCalls::Apply(std::function<void()> change) {
  if (std::this_thread::get_id() == windowThread_) {
    ApplyQueued();
    change();
    return;
  }
  bool wasEmpty = false;
  {
    std::lock_guard lock(lock_);
    wasEmpty = queued_.empty();
    queued_.push_back(std::move(change));
  }
  if (wasEmpty) wake_();
}

void PostedCalls::ApplyQueued() {
  for (;;) {
    std::function<void()> change;
    {
      std::lock_guard lock(lock_);
      if (queued_.empty()) return;
      change = std::move(queued_.front());
      queued_.pop_front();
    }
    // Runs with the lock released, so a change may itself call Apply without deadlocking.
    change();
  }
}

}  // namespace brelmox::win32
