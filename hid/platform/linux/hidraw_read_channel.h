// SPDX-License-Identifier: MIT
#pragma once
// The reading side of one open hidraw node.
//
// A read is not run by a thread of its own: Start only registers it, and the thread that waits
// for the read's event (the link's reader) polls the node together with that event and reads
// when the node has a report. So a read needs no extra thread and ends the moment the event is
// set from elsewhere.
//
// The channel owns its descriptor and lets it go only when the last user lets go of the channel.
// Close therefore never pulls the descriptor from under a thread that is still polling it, and a
// descriptor number that the system hands out again can never be read by mistake. The close
// itself happens in the background (see descriptor_closer.h), so no user waits for it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "hid/platform/linux/descriptor_closer.h"
#include "hid/thread_safety.h"

namespace brelmox {

class EventFd;

class HidrawReadChannel : public std::enable_shared_from_this<HidrawReadChannel> {
 public:
  // Takes ownership of `fd` and makes it non-blocking.
  explicit HidrawReadChannel(HeldFd fd);
  HidrawReadChannel(const HidrawReadChannel&) = delete;
  HidrawReadChannel& operator=(const HidrawReadChannel&) = delete;

  int fd() const { return fd_.get(); }

  // Registers a read of one report into `buffer`. False (and `done` is left alone) when the
  // channel is closed, a read is already under way, or the node has gone: after an unplug every
  // read would end at once, so none starts and the waiter rests until the link closes.
  bool Start(std::uint8_t* buffer, std::size_t length, const std::shared_ptr<EventFd>& done);

  // One round of waiting for the read that is to set `event`: polls the node and the event, and
  // reads if the node is ready. False when no read for `event` is under way.
  bool WaitStep(const EventFd& event);

  // The length of the last read (report id included), waiting for it to end; 0 for an error, an
  // unplug, a close, or when the event was set from elsewhere while the read was still under way.
  std::size_t AwaitResult();

  // Ends a read under way with 0 bytes (setting its event) and refuses any further read. Never
  // blocks on the device.
  void Close();

 private:
  void ReadReport() REQUIRES(mutex_);
  void Finish(std::size_t count) REQUIRES(mutex_);

  const HeldFd fd_;
  Mutex mutex_;
  bool closed_ GUARDED_BY(mutex_) = false;
  bool gone_ GUARDED_BY(mutex_) = false;
  bool pending_ GUARDED_BY(mutex_) = false;
  std::uint8_t* buffer_ GUARDED_BY(mutex_) = nullptr;
  std::size_t length_ GUARDED_BY(mutex_) = 0;
  std::shared_ptr<EventFd> done_ GUARDED_BY(mutex_);
  std::size_t lastCount_ GUARDED_BY(mutex_) = 0;
};

}  // namespace brelmox
