// SPDX-License-Identifier: MIT
#pragma once
// The HID platform on Linux: hidraw nodes found and described through libudev.
//
// Handles are numbers of this layer, never descriptors, and are not reused, so a handle that
// was closed can never name a node opened later. A query handle holds only what udev says of
// the node (the node is not opened, so it works without access rights); a read or write handle
// holds a channel that owns its descriptor (see hidraw_read_channel.h and
// hidraw_write_channel.h). Events are eventfds (event_fd.h).
//
// While the kernel holds a write that the device does not take, every open and close of a hidraw
// node waits for it, for seconds. So no call here opens or closes a node on the caller's thread
// without a bound: opens run on a helper and are given up after a short wait
// (bounded_node_opener.h), closes run in the background (descriptor_closer.h). Both wait while
// a write of this layer is held by the kernel, so that they never stall the writes to other
// devices (kernel_write_watch.h).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <variant>

#include "hid/platform/hid_platform.h"
#include "hid/platform/linux/bounded_node_opener.h"
#include "hid/platform/linux/descriptor_closer.h"
#include "hid/platform/linux/hidraw_node_cache.h"
#include "hid/platform/linux/hidraw_notice_monitor.h"
#include "hid/platform/linux/kernel_write_watch.h"
#include "hid/platform/linux/linux_hidraw_record.h"
#include "hid/thread_safety.h"

namespace brelmox {

class EventFd;
class HidrawReadChannel;
class HidrawWriteChannel;

// How the layer reaches device nodes; tests put stand-ins here. Empty functions mean the system's
// own: open(2) of character devices only, and close(2).
struct NodeAccess {
  NodeOpener open{};
  FdCloser close{};
  std::chrono::milliseconds openBound = kNodeOpenBound;  // see bounded_node_opener.h
};

class LinuxHidraw final : public HidPlatform {
 public:
  LinuxHidraw();
  // For tests: every node is opened through `opener` (a stand-in node, say).
  explicit LinuxHidraw(NodeOpener opener);
  explicit LinuxHidraw(NodeAccess access);
  // Stops the notice monitor and closes every handle still open. Does not wait for a write
  // stuck in the kernel, nor for an open or close that it holds: they end on their own.
  ~LinuxHidraw() override;

  std::vector<std::string> EnumeratePresentInterfaces() override;
  PlatformHandle OpenQuery(const std::string& path) override;
  std::optional<HidAttributes> GetAttributes(PlatformHandle query) override;
  PlatformHandle OpenForRead(const std::string& path) override;
  PlatformHandle OpenForWrite(const std::string& path) override;
  std::optional<std::u16string> GetManufacturerString(PlatformHandle handle) override;
  std::optional<std::u16string> GetProductString(PlatformHandle handle) override;
  // The parent USB device's "serial" attribute; nullopt for a device without one.
  std::optional<std::u16string> GetSerialNumberString(PlatformHandle handle) override;
  void CloseHandle(PlatformHandle handle) override;

  PlatformEvent CreateEvent() override;
  void SetEvent(PlatformEvent event) override;
  void ResetEvent(PlatformEvent event) override;
  void WaitEvent(PlatformEvent event) override;
  void DestroyEvent(PlatformEvent event) override;

  // The thread that waits for a read's event (or its result) drives that read.
  bool StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                 PlatformEvent done) override;
  std::size_t GetReadResult(PlatformHandle handle, PlatformEvent done) override;
  WriteStart StartWrite(PlatformHandle handle, const std::uint8_t* data, std::size_t length,
                        PlatformEvent done) override;

  void RegisterDeviceNotices(DeviceNoticeReceiver* receiver) override;
  InterfaceAccess ProbeAccess(const std::string& path) override;
  // The name of the node's USB device in sysfs, which is its bus and port chain.
  std::string BusPlace(const std::string& path) override;

  // Whether the event is set, without waiting; false for an unknown event.
  bool IsEventSet(PlatformEvent event);

 private:
  using Handle =
      std::variant<std::shared_ptr<const HidrawEntry>, std::shared_ptr<HidrawReadChannel>,
                   std::shared_ptr<HidrawWriteChannel>>;

  static void CloseChannelOf(const Handle& handle);
  PlatformHandle AddHandle(Handle handle);
  std::optional<Handle> FindHandle(PlatformHandle handle) EXCLUDES(mutex_);
  std::shared_ptr<EventFd> FindEvent(PlatformEvent event) EXCLUDES(mutex_);
  // What udev says of the node behind a handle; nullopt when it names no hidraw node.
  std::optional<HidrawEntry> EntryOf(PlatformHandle handle);
  // What udev says of the node at `path`; nullopt when it is no hidraw node.
  std::optional<HidrawEntry> EntryOfPath(const std::string& path);

  const std::shared_ptr<KernelWriteWatch> writes_;  // before the closer and opener that use it
  const std::shared_ptr<DescriptorCloser> closer_;
  BoundedNodeOpener opener_;
  Mutex mutex_;
  std::intptr_t nextId_ GUARDED_BY(mutex_) = 1;  // shared by handles and events; never reused
  std::map<PlatformHandle, Handle> handles_ GUARDED_BY(mutex_);
  std::map<PlatformEvent, std::shared_ptr<EventFd>> events_ GUARDED_BY(mutex_);
  HidrawNodeCache nodes_;
  HidrawNoticeMonitor monitor_;
};

}  // namespace brelmox
