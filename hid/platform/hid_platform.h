// SPDX-License-Identifier: MIT
#pragma once
// The seam under the device link: the few operating-system operations that CUsbHidDevice
// needs to find, open, read, write and close a HID device, and to hear of its removal.
// One implementation per system (linux/, windows/), plus the in-memory simulated bus (sim/).
// No system type crosses this interface: handles and events are opaque numbers.
//
// Threads. The window thread enumerates, opens, closes and registers for notices. The link's
// reader worker starts reads and waits on the read event; its write-completion worker waits on
// the write event. StartWrite may be called from any of the three threads.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace brelmox {

// The longest HID string a system layer hands over, in UTF-16 code units (the system fills at
// most 260 bytes).
inline constexpr std::size_t kHidStringMaxUnits = 130;

using PlatformHandle = std::intptr_t;
inline constexpr PlatformHandle kNoHandle = -1;

using PlatformEvent = std::intptr_t;
inline constexpr PlatformEvent kNoEvent = -1;

struct HidAttributes {
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
  std::uint16_t versionNumber = 0;
};

enum class WriteStart {
  kCompletedAtOnce,  // the write ended inside StartWrite; its event is signalled all the same
  kPending,          // under way; the event is signalled when it ends. A write that fails
                     // after it started (device gone, I/O error) may end without the event,
                     // so no completion ever follows a lost report.
  kRefused,          // not started; the event will not be signalled for it
};

// A device-interface notice, as the main window receives it.
struct DeviceNotice {
  enum class Event { kArrival, kRemoveComplete, kOther };
  Event event = Event::kOther;
  bool isDeviceInterface = false;  // the record names a device interface
  std::string interfaceName;       // the interface path, as enumeration gives it
};

// Receives device notices for the main window. PostDeviceNotice may be called on any thread;
// it hands the notice to the window thread and never waits for that thread.
class DeviceNoticeReceiver {
 public:
  virtual ~DeviceNoticeReceiver() = default;
  virtual void PostDeviceNotice(DeviceNotice notice) = 0;
};

// What a diagnostic probe of an interface found (not used by the link itself).
enum class InterfaceAccess { kAbsent, kOpenable, kNoPermission, kOtherError };

class HidPlatform {
 public:
  virtual ~HidPlatform() = default;

  // --- Finding the device (window thread) ---

  // The paths of the HID interfaces present now, in a stable enumeration order. Blocks only
  // for the system's own enumeration. The path is the name that removal notices carry.
  virtual std::vector<std::string> EnumeratePresentInterfaces() = 0;
  // Opens an interface with no access rights, enough to read its attributes. kNoHandle on
  // failure.
  virtual PlatformHandle OpenQuery(const std::string& path) = 0;
  // Vendor and product id (and version) of the device behind a query handle; nullopt on
  // failure.
  virtual std::optional<HidAttributes> GetAttributes(PlatformHandle query) = 0;
  // Opens the interface for reading, or for writing, with asynchronous I/O. The two handles
  // are independent: a read and a write may be under way at once. kNoHandle on failure.
  virtual PlatformHandle OpenForRead(const std::string& path) = 0;
  virtual PlatformHandle OpenForWrite(const std::string& path) = 0;
  // The device's manufacturer and product strings as UTF-16, at most kHidStringMaxUnits code
  // units; nullopt when the string cannot be read.
  virtual std::optional<std::u16string> GetManufacturerString(PlatformHandle handle) = 0;
  virtual std::optional<std::u16string> GetProductString(PlatformHandle handle) = 0;
  // The device's serial-number string, read as the two above (window thread; blocks only for
  // the system's own query; at most kHidStringMaxUnits code units). nullopt when the device has
  // none or it cannot be read; a system may also give an empty string for none.
  virtual std::optional<std::u16string> GetSerialNumberString(PlatformHandle handle) = 0;
  // Closes a handle. Ends any read or write under way on it: a read so ended delivers no
  // data. Returns at once: it never waits for a write that the device does not take. Once it
  // has returned, the platform no longer touches the buffer of a read or write made on the
  // handle and signals none of their events; later calls naming the handle fail (StartRead
  // false, StartWrite kRefused, GetReadResult 0 at once). Handle numbers are not reused while
  // the platform object lives, so a late call can never reach another device.
  virtual void CloseHandle(PlatformHandle handle) = 0;

  // --- Events: manual reset, initially clear ---

  virtual PlatformEvent CreateEvent() = 0;
  virtual void SetEvent(PlatformEvent event) = 0;
  virtual void ResetEvent(PlatformEvent event) = 0;
  // Blocks without time limit until the event is signalled (or is already).
  virtual void WaitEvent(PlatformEvent event) = 0;
  // Gives the event back; no thread may wait on it or name it afterwards.
  virtual void DestroyEvent(PlatformEvent event) = 0;

  // --- Reading and writing reports ---

  // Starts a read of one input report of `length` bytes (65: report id 0x00, then 64 bytes)
  // into `buffer`, on the reader worker. Returns false when the read cannot start. When a read
  // has started, `done` is signalled when it ends, however it ends (data, error, CloseHandle).
  virtual bool StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                         PlatformEvent done) = 0;
  // The number of bytes the last read on `handle` transferred, waiting for it to end; 0 when
  // it ended with an error or was ended by CloseHandle.
  virtual std::size_t GetReadResult(PlatformHandle handle, PlatformEvent done) = 0;
  // Starts the write of one output report (`length` bytes, 65, report id 0x00 first). The
  // platform reads `data` until the write ends. Any thread.
  virtual WriteStart StartWrite(PlatformHandle handle, const std::uint8_t* data, std::size_t length,
                                PlatformEvent done) = 0;

  // --- Notices (window thread) ---

  // Directs removal and arrival notices of HID interfaces to `receiver` from now on; a later
  // call replaces the receiver, nullptr stops delivery. After it returns, no call to an
  // earlier receiver is under way or will follow.
  virtual void RegisterDeviceNotices(DeviceNoticeReceiver* receiver) = 0;

  // --- Workers ---

  // Called by each of the link's two workers as it starts, on that worker: gives the thread the
  // priority the system grants such workers. Windows raises it to the highest normal priority,
  // which needs no privilege there; elsewhere raising needs privileges, so nothing changes.
  virtual void PrepareWorkerThread() {}

  // --- Diagnostics (any thread; not used by the link) ---

  // Whether this user could open the interface for reading and writing.
  virtual InterfaceAccess ProbeAccess(const std::string& path) = 0;
  // Where the interface's device sits on the bus, as the system names it: for USB the bus
  // number and the chain of hub ports ("1-2.3"). It stays the same while the device is
  // replugged into the same socket and tells identical devices apart. Opens nothing. Empty
  // when the device is gone or the system cannot tell (the default for a system that has no
  // such name).
  virtual std::string BusPlace(const std::string& /*path*/) { return {}; }
};

}  // namespace brelmox
