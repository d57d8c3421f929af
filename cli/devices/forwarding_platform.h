// SPDX-License-Identifier: MIT
#pragma once
// A HidPlatform that hands every operation to another one. The path filter of `--device`
// derives from it and overrides only what it changes. (`--trace` does not sit here: it observes
// the reports through the session's ReportObserver.)

#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

// Passes each platform call to one inner platform with arguments and results unchanged. A derived
// class overrides the operations it wants to alter and reaches the wrapped platform through
// inner(). Handles and events are the inner platform's own, so they can go from one call to the
// next without translation.
class ForwardingPlatform : public HidPlatform {
 public:
  // Only a reference is kept: the inner platform must outlive this object.
  explicit ForwardingPlatform(HidPlatform& inner) : inner_(inner) {}

  // Overriding this alone hides paths from enumeration but not from the calls that take a path,
  // which still reach the inner platform.
  std::vector<std::string> EnumeratePresentInterfaces() override {
    return inner_.EnumeratePresentInterfaces();
  }
  PlatformHandle OpenQuery(const std::string& path) override { return inner_.OpenQuery(path); }
  std::optional<HidAttributes> GetAttributes(PlatformHandle query) override {
    return inner_.GetAttributes(query);
  }
  PlatformHandle OpenForRead(const std::string& path) override { return inner_.OpenForRead(path); }
  PlatformHandle OpenForWrite(const std::string& path) override {
    return inner_.OpenForWrite(path);
  }
  std::optional<std::u16string> GetManufacturerString(PlatformHandle handle) override {
    return inner_.GetManufacturerString(handle);
  }
  std::optional<std::u16string> GetProductString(PlatformHandle handle) override {
    return inner_.GetProductString(handle);
  }
  std::optional<std::u16string> GetSerialNumberString(PlatformHandle handle) override {
    return inner_.GetSerialNumberString(handle);
  }
  void CloseHandle(PlatformHandle handle) override { inner_.CloseHandle(handle); }
  PlatformEvent CreateEvent() override { return inner_.CreateEvent(); }
  void SetEvent(PlatformEvent event) override { inner_.SetEvent(event); }
  void ResetEvent(PlatformEvent event) override { inner_.ResetEvent(event); }
  void WaitEvent(PlatformEvent event) override { inner_.WaitEvent(event); }
  void DestroyEvent(PlatformEvent event) override { inner_.DestroyEvent(event); }
  // The buffer is handed on uncopied, and nothing here keeps it alive while a read is pending.
  bool StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                 PlatformEvent done) override {
    return inner_.StartRead(handle, buffer, length, done);
  }
  std::size_t GetReadResult(PlatformHandle handle, PlatformEvent done) override {
    return inner_.GetReadResult(handle, done);
  }
  WriteStart StartWrite(PlatformHandle handle, const std::uint8_t* data, std::size_t length,
                        PlatformEvent done) override {
    return inner_.StartWrite(handle, data, length, done);
  }
  // The inner platform gets the receiver itself, so notices do not pass through this class. A
  // derived class that wants to see or filter them must override this and register a receiver of
  // its own.
  void RegisterDeviceNotices(DeviceNoticeReceiver* receiver) override {
    inner_.RegisterDeviceNotices(receiver);
  }
  // Goes straight to the inner platform and does not use this object's open calls, so a class that
  // changes how paths open must override this as well if the two are to agree.
  InterfaceAccess ProbeAccess(const std::string& path) override { return inner_.ProbeAccess(path); }
  std::string BusPlace(const std::string& path) override { return inner_.BusPlace(path); }
  void PrepareWorkerThread() override { inner_.PrepareWorkerThread(); }

 protected:
  HidPlatform& inner() { return inner_; }

 private:
  HidPlatform& inner_;
};

}  // namespace brelmox::cli
