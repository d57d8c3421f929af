// SPDX-License-Identifier: MIT
#pragma once
// The link to the one HID device being updated: finds it by vendor and product id, learns its
// strings, runs a reader worker and a write-completion worker that hand input
// reports and write ends to two callbacks, sends output reports, and closes it all again.
//
// Order of use: FindAndOpen, then on success StartWorkers, then any number of Write, then
// Close; the cycle may then begin again. FindAndOpen, StartWorkers and Close run on the window
// thread; Write on any thread, also from inside a callback.
//
// Callbacks. onRead runs on the reader worker, onWriteComplete on the write-completion worker.
// Neither may wait for the window thread, because Close waits for both workers: a caller that
// serialises its callbacks with a lock must not hold it while it calls Close. A worker that is
// waiting when Close begins delivers nothing more; a worker already inside a callback finishes
// it. Set the callbacks and `user` while the link is closed.
//
// Writes. The link copies every report it is given, so the caller may reuse its buffer at
// once. A Write made while a write is under way is kept in a one-slot queue: when the write
// under way ends, the write-completion worker starts the queued report and reports no
// completion for the write that ended (the caller, which wrote again without waiting for that
// completion, has nothing to send on it); the queued write's end then yields the one
// completion. A Write while the slot is full is dropped, as is one while the link is not
// connected. A write that ended inside StartWrite still counts as under way until the worker
// has seen its end, so two writes are never under way at once.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "hid/platform/hid_platform.h"
#include "hid/thread_safety.h"
#include "protocol/report.h"
#include "protocol/updater_ids.h"

namespace brelmox {

// `report` points at the link's 65 input-report bytes (report id, then 64 data bytes), valid
// only until the callback returns.
using ReadCallback = void (*)(const std::uint8_t* report, void* user);
using WriteCompleteCallback = void (*)(void* user);

// The device a search found, as the link read it.
struct LinkIdentity {
  std::string path;          // the last interface a search read
  std::string manufacturer;  // HID manufacturer string, upper-cased
  std::string product;       // HID product string, upper-cased
};

class CUsbHidDevice {
 public:
  explicit CUsbHidDevice(HidPlatform& platform);
  // Closes the link if its owner has not, so no worker outlives the object.
  virtual ~CUsbHidDevice();
  CUsbHidDevice(const CUsbHidDevice&) = delete;
  CUsbHidDevice& operator=(const CUsbHidDevice&) = delete;

  // Searches the present HID interfaces for the first with both wanted ids and opens it for
  // reading and writing. True when both handles opened. The strings are replaced
  // whenever an interface matched, also when it then failed to open. Window thread, only while
  // not connected; blocks only for the platform's enumeration.
  bool FindAndOpen();
  // Makes fresh events, starts both workers and directs device notices to `notices`. Window
  // thread, right after a true FindAndOpen. A worker that cannot be started ends Running().
  void StartWorkers(DeviceNoticeReceiver* notices);
  // Sends one output report (the transfer always gives 65 bytes) or queues it, see above.
  // Any thread; never blocks for the device.
  void Write(const std::uint8_t* report, std::uint8_t length);
  // Stops both workers and closes both handles, waiting until both workers have ended. Window
  // thread. Harmless on a link that was never opened. Connected() is false afterwards.
  void Close();

  // Sets the ids to look for (0x2F7A both, unless set) and the two callbacks (a null callback
  // is skipped). Window thread, while the link is closed.
  void SetTarget(std::uint16_t vendorId, std::uint16_t productId);
  void SetCallbacks(ReadCallback onRead, WriteCompleteCallback onWriteComplete, void* user);

  // Whether both handles are open: true from a successful FindAndOpen until Close. Any thread.
  bool Connected() const { return connected_; }
  // The last interface a search read, and the strings of the last match.
  // Window thread: FindAndOpen replaces them.
  const LinkIdentity& Identity() const { return identity_; }
  // Whether the workers run: false once Close began. Any thread.
  bool Running() const { return running_; }
  // Counts the worker sessions: StartWorkers adds one. An event a callback handed on belongs to
  // the session current at the callback; it is stale once Running() is false or this differs.
  std::uint64_t Session() const { return session_; }
  // Whether a write is under way (its end not yet seen by the worker). Any thread.
  bool WritePending() const { return writePending_; }

 private:
  struct OutgoingReport {
    std::array<std::uint8_t, 255> bytes{};
    std::uint8_t length = 0;
  };

  void ReaderLoop();
  void WriteCompletionLoop();
  // Starts writing `writing_`; false when the platform refused it.
  bool StartWriting() REQUIRES(writeMutex_);
  static OutgoingReport Copy(const std::uint8_t* report, std::uint8_t length);

  // Shared with the workers; atomic.
  std::atomic<bool> running_{false};  // the workers' loop condition
  std::atomic<bool> writePending_{false};
  std::atomic<bool> connected_{false};
  std::atomic<PlatformHandle> readHandle_{kNoHandle};
  std::atomic<PlatformHandle> writeHandle_{kNoHandle};
  std::atomic<std::uint64_t> session_{0};

  LinkIdentity identity_;  // written by FindAndOpen only
  std::uint16_t vendorId_ = kUpdaterVendorId;
  std::uint16_t productId_ = kUpdaterProductId;
  ReadCallback onRead_ = nullptr;
  WriteCompleteCallback onWriteComplete_ = nullptr;
  void* user_ = nullptr;

  HidPlatform& platform_;
  PlatformEvent readEvent_ = kNoEvent;  // made by StartWorkers, given back by Close
  std::array<std::uint8_t, kReportSize> inputReport_{};  // the reader worker's own
  std::thread readerThread_;
  std::thread writeThread_;

  // Hands a write over between Write and the write-completion worker: writePending, the
  // report under way, the one queued report and the write event change only under it. No
  // callback is made while it is held.
  Mutex writeMutex_;
  PlatformEvent writeEvent_ = kNoEvent;  // set under it; its worker reads it while it lives
  OutgoingReport writing_ GUARDED_BY(writeMutex_);  // the platform reads it until the write ends
  OutgoingReport queued_ GUARDED_BY(writeMutex_);
  bool slotFull_ GUARDED_BY(writeMutex_) = false;
};

}  // namespace brelmox
