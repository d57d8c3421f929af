// SPDX-License-Identifier: MIT
#pragma once
// One device handle opened for overlapped reading or writing, with the I/O under way on it.
//
// The I/O runs into this channel's own buffer and record, never the caller's: if the system
// does not end a cancelled I/O in time, the channel can be left to it without anything of the
// caller's being touched later. A watcher thread sees each I/O end and then signals the caller's
// event: for a read however it ended, for a write only when it succeeded, so a write that fails
// gives no completion. After Close has returned, the channel signals nothing and copies nothing.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "hid/platform/windows/win32.h"

namespace brelmox {

class OverlappedChannel {
 public:
  enum class Direction { kRead, kWrite };

  // Takes over `handle`, which was opened with FILE_FLAG_OVERLAPPED.
  OverlappedChannel(HANDLE handle, Direction direction);
  // Closes the channel if that has not been done.
  ~OverlappedChannel();
  OverlappedChannel(const OverlappedChannel&) = delete;
  OverlappedChannel& operator=(const OverlappedChannel&) = delete;

  // Starts reading one report of `length` bytes; `done` is cleared now and signalled when the
  // read ends, however it ends. False when the read could not start.
  bool StartRead(std::size_t length, HANDLE done);
  // Waits for the read to end and copies what it brought to `out` (at most `length` bytes).
  // The number of bytes read; 0 after an error, when no read was started, or once closed.
  std::size_t TakeReadResult(std::uint8_t* out, std::size_t length);
  // Starts writing a copy of `data`; `done` is signalled when the write has succeeded.
  WriteStart StartWrite(const std::uint8_t* data, std::size_t length, HANDLE done);

  // Runs `call` with the open handle (for the string queries), or returns `otherwise` once the
  // channel is closed.
  template <typename Call, typename Result>
  Result WithHandle(Call call, Result otherwise) {
    std::lock_guard lock(mutex_);
    return closed_ ? otherwise : call(handle_);
  }

  // Cancels the I/O under way and waits, at most `bound`, for its end; then stops the watcher
  // and closes the handle. A read under way signals its event before Close returns. False when
  // the I/O has not ended in time: then the system may still write into this channel's buffer
  // and record, and the channel must be kept alive (never destroyed).
  bool Close(DWORD boundMilliseconds);

 private:
  void Watch();
  // Starts the I/O; with the lock held.
  bool Begin(HANDLE done);

  const HANDLE handle_;
  const Direction direction_;
  const HANDLE ioEvent_;    // the record's event, the channel's own
  const HANDLE stopEvent_;  // ends the watcher
  std::mutex mutex_;
  std::condition_variable ended_;
  OVERLAPPED record_{};
  std::vector<std::uint8_t> buffer_;
  HANDLE done_ = nullptr;
  bool inFlight_ = false;
  bool closed_ = false;  // no further I/O, no signal, no copy
  bool shut_ = false;    // Close has run
  std::size_t transferred_ = 0;
  std::thread watcher_;
};

}  // namespace brelmox
