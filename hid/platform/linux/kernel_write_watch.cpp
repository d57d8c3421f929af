// SPDX-License-Identifier: MIT
#include "hid/platform/linux/kernel_write_watch.h"

#include <algorithm>

namespace brelmox {

KernelWriteWatch::InKernel::InKernel(KernelWriteWatch& watch) : watch_(watch) {
  MutexLock lock(watch_.mutex_);
  ticket_ = watch_.nextTicket_++;
  watch_.inKernel_.emplace(ticket_, Clock::now());
}

KernelWriteWatch::InKernel::~InKernel() {
  {
    MutexLock lock(watch_.mutex_);
    watch_.inKernel_.erase(ticket_);
  }
  watch_.left_.notify_all();
}

void KernelWriteWatch::AwaitNoHeldWrite(std::chrono::milliseconds heldAfter) {
  MutexLock lock(mutex_);
  for (;;) {
    if (inKernel_.empty()) return;
    // Tickets grow with time, so the first one is the oldest write.
    const Clock::time_point oldest = inKernel_.begin()->second;
    if (Clock::now() - oldest < heldAfter) return;
    left_.wait(lock.ForWait());
  }
}

}  // namespace brelmox
