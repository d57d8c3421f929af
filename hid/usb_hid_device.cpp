// SPDX-License-Identifier: MIT
#include "hid/usb_hid_device.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "hid/hid_string.h"

namespace brelmox {

namespace {

std::string TextOf(const std::optional<std::u16string>& utf16) {
  return utf16 ? HidStringToText(*utf16) : std::string();
}

}  // namespace

CUsbHidDevice::CUsbHidDevice(HidPlatform& platform) : platform_(platform) {}

CUsbHidDevice::~CUsbHidDevice() {
  Close();
}

void CUsbHidDevice::SetTarget(std::uint16_t vendorId, std::uint16_t productId) {
  vendorId_ = vendorId;
  productId_ = productId;
}

void CUsbHidDevice::SetCallbacks(ReadCallback onRead, WriteCompleteCallback onWriteComplete,
                                 void* user) {
  onRead_ = onRead;
  onWriteComplete_ = onWriteComplete;
  user_ = user;
}

bool CUsbHidDevice::FindAndOpen() {
  connected_ = false;
  // Handles of an earlier open were closed by Close; they are not closed again here.
  readHandle_ = kNoHandle;
  writeHandle_ = kNoHandle;

  bool matched = false;
  for (const std::string& path : platform_.EnumeratePresentInterfaces()) {
    identity_.path = path;
    const PlatformHandle query = platform_.OpenQuery(path);
    if (query == kNoHandle) continue;
    const std::optional<HidAttributes> attributes = platform_.GetAttributes(query);
    platform_.CloseHandle(query);
    if (!attributes || attributes->vendorId != vendorId_ || attributes->productId != productId_) {
      continue;
    }
    // The first interface with both ids ends the search, even if it then fails to open.
    matched = true;
    break;
  }

  if (matched) {
    readHandle_ = platform_.OpenForRead(identity_.path);
    writeHandle_ = platform_.OpenForWrite(identity_.path);
    {
      MutexLock lock(writeMutex_);
      writePending_ = false;
      slotFull_ = false;
    }
    const PlatformHandle open = readHandle_ != kNoHandle ? readHandle_.load() : writeHandle_.load();
    std::optional<std::u16string> manufacturerUtf16;
    std::optional<std::u16string> productUtf16;
    if (open != kNoHandle) {
      manufacturerUtf16 = platform_.GetManufacturerString(open);
      productUtf16 = platform_.GetProductString(open);
    }
    identity_.manufacturer = TextOf(manufacturerUtf16);
    identity_.product = TextOf(productUtf16);
  }

  if (readHandle_ != kNoHandle && writeHandle_ != kNoHandle) {
    connected_ = true;
    return true;
  }
  for (std::atomic<PlatformHandle>* handle : {&readHandle_, &writeHandle_}) {
    const PlatformHandle opened = handle->exchange(kNoHandle);
    if (opened != kNoHandle) platform_.CloseHandle(opened);
  }
  connected_ = false;
  return false;
}

void CUsbHidDevice::StartWorkers(DeviceNoticeReceiver* notices) {
  {
    MutexLock lock(writeMutex_);
    writeEvent_ = platform_.CreateEvent();
  }
  readEvent_ = platform_.CreateEvent();
  ++session_;
  // Without its event a worker could not wait, so neither starts: the link then stays silent
  // like one whose worker could not be created, and the transfer's watchdog ends what follows.
  running_ = readEvent_ != kNoEvent && writeEvent_ != kNoEvent;

  // Each worker asks the platform for its priority as it starts (see PrepareWorkerThread).
  if (running_) {
    try {
      writeThread_ = std::thread(&CUsbHidDevice::WriteCompletionLoop, this);
    } catch (const std::system_error&) {
      running_ = false;
    }
  }
  if (running_) {
    try {
      readerThread_ = std::thread(&CUsbHidDevice::ReaderLoop, this);
    } catch (const std::system_error&) {
      running_ = false;
    }
  }
  platform_.RegisterDeviceNotices(notices);
}

void CUsbHidDevice::ReaderLoop() {
  platform_.PrepareWorkerThread();
  while (running_) {
    const PlatformHandle handle = readHandle_;
    if (handle == kNoHandle || !connected_) {
      // Only while Close runs: give the processor back until it clears `running_`.
      std::this_thread::yield();
      continue;
    }
    // A read that cannot start leaves the worker in the wait until Close signals the event.
    platform_.StartRead(handle, inputReport_.data(), kReportSize, readEvent_);
    platform_.WaitEvent(readEvent_);
    const std::size_t count = platform_.GetReadResult(handle, readEvent_);
    platform_.ResetEvent(readEvent_);
    if (count == kReportSize && onRead_ != nullptr && running_) {
      onRead_(inputReport_.data(), user_);
    }
  }
}

void CUsbHidDevice::WriteCompletionLoop() {
  platform_.PrepareWorkerThread();
  // Only this worker and Close touch the event number while the worker lives.
  const PlatformEvent event = writeEvent_;
  while (running_) {
    platform_.WaitEvent(event);
    platform_.ResetEvent(event);
    {
      MutexLock lock(writeMutex_);
      if (!running_) {
        // The signal came from Close: end without a callback.
        writePending_ = false;
        return;
      }
      if (slotFull_) {
        // The caller wrote again before this end was reported: send the queued report and
        // report nothing for the write that ended. Its own end brings the completion.
        slotFull_ = false;
        writing_ = queued_;
        StartWriting();
        continue;
      }
      writePending_ = false;
    }
    if (onWriteComplete_ != nullptr) onWriteComplete_(user_);
  }
}

CUsbHidDevice::OutgoingReport CUsbHidDevice::Copy(const std::uint8_t* report, std::uint8_t length) {
  OutgoingReport copy;
  std::copy_n(report, length, copy.bytes.begin());
  copy.length = length;
  return copy;
}

bool CUsbHidDevice::StartWriting() {
  writePending_ = true;
  const WriteStart start =
      platform_.StartWrite(writeHandle_, writing_.bytes.data(), writing_.length, writeEvent_);
  // A write that ended at once stays pending until the worker has seen its event, so that a
  // Write made in between is queued instead of overlapping it.
  if (start == WriteStart::kRefused) writePending_ = false;
  return start != WriteStart::kRefused;
}

void CUsbHidDevice::Write(const std::uint8_t* report, std::uint8_t length) {
  if (!connected_ || writeHandle_ == kNoHandle || report == nullptr) return;
  MutexLock lock(writeMutex_);
  if (writeEvent_ == kNoEvent) return;  // no worker would ever see its end
  if (writePending_) {
    if (!slotFull_) {
      queued_ = Copy(report, length);
      slotFull_ = true;
    }
    return;
  }
  writing_ = Copy(report, length);
  StartWriting();
}

void CUsbHidDevice::Close() {
  running_ = false;

  const PlatformHandle reading = readHandle_.exchange(kNoHandle);
  if (reading != kNoHandle) platform_.CloseHandle(reading);
  if (readerThread_.joinable()) {
    platform_.SetEvent(readEvent_);
    readerThread_.join();
  }

  const PlatformHandle writing = writeHandle_.exchange(kNoHandle);
  if (writing != kNoHandle) platform_.CloseHandle(writing);
  PlatformEvent writeEvent;
  {
    MutexLock lock(writeMutex_);
    writeEvent = writeEvent_;
  }
  if (writeThread_.joinable()) {
    platform_.SetEvent(writeEvent);
    writeThread_.join();
  }

  // No worker is left to wait on the events or to fill the slot.
  {
    MutexLock lock(writeMutex_);
    writePending_ = false;
    slotFull_ = false;
    writeEvent_ = kNoEvent;
  }
  for (PlatformEvent event : {readEvent_, writeEvent}) {
    if (event != kNoEvent) platform_.DestroyEvent(event);
  }
  readEvent_ = kNoEvent;
  connected_ = false;
}

}  // namespace brelmox
