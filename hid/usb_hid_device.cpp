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

bool CUsbHidDevice::FindAndOpen() {
  connected = false;
  // Handles of an earlier open were closed by Close; they are not closed again here.
  readHandle = kNoHandle;
  writeHandle = kNoHandle;

  bool matched = false;
  for (const std::string& path : platform_.EnumeratePresentInterfaces()) {
    devicePath = path;
    const PlatformHandle query = platform_.OpenQuery(path);
    if (query == kNoHandle) continue;
    const std::optional<HidAttributes> attributes = platform_.GetAttributes(query);
    platform_.CloseHandle(query);
    if (!attributes || attributes->vendorId != vendorId || attributes->productId != productId) {
      continue;
    }
    // The first interface with both ids ends the search, even if it then fails to open.
    matched = true;
    break;
  }

  if (matched) {
    readHandle = platform_.OpenForRead(devicePath);
    writeHandle = platform_.OpenForWrite(devicePath);
    {
      MutexLock lock(writeMutex_);
      writePending = false;
      slotFull_ = false;
    }
    const PlatformHandle open = readHandle != kNoHandle ? readHandle.load() : writeHandle.load();
    std::optional<std::u16string> manufacturerUtf16;
    std::optional<std::u16string> productUtf16;
    if (open != kNoHandle) {
      manufacturerUtf16 = platform_.GetManufacturerString(open);
      productUtf16 = platform_.GetProductString(open);
    }
    manufacturer = TextOf(manufacturerUtf16);
    product = TextOf(productUtf16);
    modelCode = ModelCodeForDevice(product, manufacturer);
  }

  if (readHandle != kNoHandle && writeHandle != kNoHandle) {
    connected = true;
    return true;
  }
  for (std::atomic<PlatformHandle>* handle : {&readHandle, &writeHandle}) {
    const PlatformHandle opened = handle->exchange(kNoHandle);
    if (opened != kNoHandle) platform_.CloseHandle(opened);
  }
  connected = false;
  return false;
}

void CUsbHidDevice::StartWorkers(DeviceNoticeReceiver* notices) {
  {
    MutexLock lock(writeMutex_);
    writeEvent_ = platform_.CreateEvent();
  }
  readEvent_ = platform_.CreateEvent();
  ++session;
  // Without its event a worker could not wait, so neither starts: the link then stays silent
  // like one whose worker could not be created, and the transfer's watchdog ends what follows.
  running = readEvent_ != kNoEvent && writeEvent_ != kNoEvent;

  // Each worker asks the platform for its priority as it starts (see PrepareWorkerThread).
  if (running) {
    try {
      writeThread_ = std::thread(&CUsbHidDevice::WriteCompletionLoop, this);
    } catch (const std::system_error&) {
      running = false;
    }
  }
  if (running) {
    try {
      readerThread_ = std::thread(&CUsbHidDevice::ReaderLoop, this);
    } catch (const std::system_error&) {
      running = false;
    }
  }
  platform_.RegisterDeviceNotices(notices);
}

void CUsbHidDevice::ReaderLoop() {
  platform_.PrepareWorkerThread();
  while (running) {
    const PlatformHandle handle = readHandle;
    if (handle == kNoHandle || !connected) {
      // Only while Close runs: give the processor back until it clears `running`.
      std::this_thread::yield();
      continue;
    }
    // A read that cannot start leaves the worker in the wait until Close signals the event.
    platform_.StartRead(handle, inputReport_.data(), kReportSize, readEvent_);
    platform_.WaitEvent(readEvent_);
    const std::size_t count = platform_.GetReadResult(handle, readEvent_);
    platform_.ResetEvent(readEvent_);
    if (count == kReportSize && onRead != nullptr && running) {
      onRead(inputReport_.data(), user);
    }
  }
}

void CUsbHidDevice::WriteCompletionLoop() {
  platform_.PrepareWorkerThread();
  // Only this worker and Close touch the event number while the worker lives.
  const PlatformEvent event = writeEvent_;
  while (running) {
    platform_.WaitEvent(event);
    platform_.ResetEvent(event);
    {
      MutexLock lock(writeMutex_);
      if (!running) {
        // The signal came from Close: end without a callback.
        writePending = false;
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
      writePending = false;
    }
    if (onWriteComplete != nullptr) onWriteComplete(user);
  }
}

CUsbHidDevice::OutgoingReport CUsbHidDevice::Copy(const std::uint8_t* report, std::uint8_t length) {
  OutgoingReport copy;
  std::copy_n(report, length, copy.bytes.begin());
  copy.length = length;
  return copy;
}

bool CUsbHidDevice::StartWriting() {
  writePending = true;
  const WriteStart start =
      platform_.StartWrite(writeHandle, writing_.bytes.data(), writing_.length, writeEvent_);
  // A write that ended at once stays pending until the worker has seen its event, so that a
  // Write made in between is queued instead of overlapping it.
  if (start == WriteStart::kRefused) writePending = false;
  return start != WriteStart::kRefused;
}

void CUsbHidDevice::Write(const std::uint8_t* report, std::uint8_t length) {
  if (!connected || writeHandle == kNoHandle || report == nullptr) return;
  MutexLock lock(writeMutex_);
  if (writeEvent_ == kNoEvent) return;  // no worker would ever see its end
  if (writePending) {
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
  running = false;

  const PlatformHandle reading = readHandle.exchange(kNoHandle);
  if (reading != kNoHandle) platform_.CloseHandle(reading);
  if (readerThread_.joinable()) {
    platform_.SetEvent(readEvent_);
    readerThread_.join();
  }

  const PlatformHandle writing = writeHandle.exchange(kNoHandle);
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
    writePending = false;
    slotFull_ = false;
    writeEvent_ = kNoEvent;
  }
  for (PlatformEvent event : {readEvent_, writeEvent}) {
    if (event != kNoEvent) platform_.DestroyEvent(event);
  }
  readEvent_ = kNoEvent;
  connected = false;
}

}  // namespace brelmox
