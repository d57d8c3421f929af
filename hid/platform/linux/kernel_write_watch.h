// SPDX-License-Identifier: MIT
#pragma once
// Keeps hidraw opens and closes away from a write that the kernel holds.
//
// The kernel's hidraw driver guards its table of nodes with one lock for all hidraw devices: a
// write holds it shared while the USB transfer runs, an open or a close of any hidraw node takes
// it exclusively, and once an open or close waits for it, every later write to any hidraw
// device waits behind that one. A device that stops reading holds its write for about five
// seconds; an open or close made meanwhile (the link of another device that has finished, say)
// would stall the writes to every other device that long, and their watchdogs would give up
// (seen with four gadgets on the real kernel: one device that stopped reading made two healthy
// ones time out). So the layer's writes say when they enter and leave the kernel, and its
// opens and closes, which already run off the window thread, first wait until no write has been
// in the kernel for longer than a healthy write ever takes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>

#include "hid/thread_safety.h"

namespace brelmox {

class KernelWriteWatch {
 public:
  using Clock = std::chrono::steady_clock;
  // Longer than a full-speed report takes (one 1 ms frame, a few with a busy hub), far shorter
  // than the kernel holds a write that the device does not take.
  static constexpr std::chrono::milliseconds kHeldAfter{50};

  // Marks one write in the kernel for the life of the object.
  class InKernel {
   public:
    explicit InKernel(KernelWriteWatch& watch);
    ~InKernel();
    InKernel(const InKernel&) = delete;
    InKernel& operator=(const InKernel&) = delete;

   private:
    KernelWriteWatch& watch_;
    std::uint64_t ticket_;
  };

  // Returns once no write has been in the kernel for `heldAfter` or longer (at once when none
  // is held).
  void AwaitNoHeldWrite(std::chrono::milliseconds heldAfter = kHeldAfter) EXCLUDES(mutex_);

 private:
  Mutex mutex_;
  std::condition_variable left_;
  std::uint64_t nextTicket_ GUARDED_BY(mutex_) = 0;
  // Since when each write is in the kernel, by ticket.
  std::map<std::uint64_t, Clock::time_point> inKernel_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
