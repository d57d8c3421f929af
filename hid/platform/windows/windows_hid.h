// SPDX-License-Identifier: MIT
#pragma once
// The HID platform on Windows: SetupAPI lists the interfaces, HID.DLL describes them, and reads
// and writes are overlapped file I/O on handles opened with CreateFileA.
//
// Handles and events are numbers of this layer, never the system's, and are not reused, so a
// handle that was closed can never reach a device opened later. A read or write handle is an
// overlapped channel (overlapped_channel.h) whose I/O runs into its own buffer; CloseHandle
// cancels that I/O and waits a short, bounded time for its end before it returns. Device notices
// come from a message-only window on a thread of the layer (device_notice_window.h).

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <variant>

#include "hid/platform/hid_platform.h"
#include "hid/platform/windows/device_notice_window.h"

namespace brelmox {

class OverlappedChannel;

class WindowsHid final : public HidPlatform {
 public:
  // How long CloseHandle waits for a cancelled read or write to end. Cancelled I/O on a HID
  // handle ends at once; the bound only keeps a driver that ignores the cancel from hanging the
  // caller.
  static constexpr unsigned kCloseBoundMilliseconds = 500;

  WindowsHid() = default;
  // Closes every handle and event still open and stops the notice window.
  ~WindowsHid() override;

  std::vector<std::string> EnumeratePresentInterfaces() override;
  PlatformHandle OpenQuery(const std::string& path) override;
  std::optional<HidAttributes> GetAttributes(PlatformHandle query) override;
  PlatformHandle OpenForRead(const std::string& path) override;
  PlatformHandle OpenForWrite(const std::string& path) override;
  std::optional<std::u16string> GetManufacturerString(PlatformHandle handle) override;
  std::optional<std::u16string> GetProductString(PlatformHandle handle) override;
  std::optional<std::u16string> GetSerialNumberString(PlatformHandle handle) override;
  void CloseHandle(PlatformHandle handle) override;

  PlatformEvent CreateEvent() override;
  void SetEvent(PlatformEvent event) override;
  void ResetEvent(PlatformEvent event) override;
  void WaitEvent(PlatformEvent event) override;
  void DestroyEvent(PlatformEvent event) override;

  bool StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                 PlatformEvent done) override;
  std::size_t GetReadResult(PlatformHandle handle, PlatformEvent done) override;
  WriteStart StartWrite(PlatformHandle handle, const std::uint8_t* data, std::size_t length,
                        PlatformEvent done) override;

  void RegisterDeviceNotices(DeviceNoticeReceiver* receiver) override;
  InterfaceAccess ProbeAccess(const std::string& path) override;
  // From the device tree (usb_place.h); Wine 8 gives no parents, so there it is always empty.
  std::string BusPlace(const std::string& path) override;
  // Workers run at THREAD_PRIORITY_HIGHEST, which needs no privilege on Windows.
  void PrepareWorkerThread() override;

  // Whether the event is set, without waiting; false for an unknown event.
  bool IsEventSet(PlatformEvent event);

 private:
  // A query handle is a plain system handle; read and write handles are channels. The read
  // channel remembers the caller's buffer of the read under way.
  struct QueryHandle {
    void* system;
  };
  struct ChannelHandle {
    std::shared_ptr<OverlappedChannel> channel;
    std::uint8_t* readInto = nullptr;
    std::size_t readLength = 0;
  };
  using Handle = std::variant<QueryHandle, ChannelHandle>;

  PlatformHandle Open(const std::string& path, unsigned long access, bool overlapped);
  PlatformHandle AddHandle(Handle handle);
  std::shared_ptr<OverlappedChannel> ChannelOf(PlatformHandle handle);
  void* EventOf(PlatformEvent event);
  // A HID string of the device behind any open handle.
  enum class HidText { kManufacturer, kProduct, kSerialNumber };
  std::optional<std::u16string> HidString(PlatformHandle handle, HidText which);
  static void Dispose(Handle& handle);

  std::mutex mutex_;
  std::intptr_t nextId_ = 1;  // shared by handles and events; never reused
  std::map<PlatformHandle, Handle> handles_;
  std::map<PlatformEvent, void*> events_;
  DeviceNoticeWindow notices_;
};

}  // namespace brelmox
