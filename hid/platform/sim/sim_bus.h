// SPDX-License-Identifier: MIT
#pragma once
// An in-memory HID bus that implements HidPlatform, for tests and demonstrations. Devices are
// plugged and unplugged at any time from any thread; each one has its identifiers, its
// strings (or none, when they cannot be read), whether it may be opened, and a behaviour
// object that plays the device's side: it sees every output report written to the device,
// decides when each write ends, and sends input reports back whenever it likes.
//
// Locking rules. The bus guards its state with one lock and never holds it while it calls a
// behaviour object or a notice receiver, so both may call back into the bus (SendInput,
// EndWrite, Unplug, Plug) from inside those calls and from any thread. Notices are posted under
// a second lock that only RegisterDeviceNotices also takes; a receiver must therefore not call
// RegisterDeviceNotices from inside PostDeviceNotice. Events have their own leaf locks.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "hid/thread_safety.h"
#include "protocol/updater_ids.h"

namespace brelmox {

class SimBus;

// Names one plugged device for as long as the bus lives; numbers are never reused.
using SimDeviceId = int;
inline constexpr SimDeviceId kNoDevice = -1;

// What a behaviour decides about one output report.
enum class SimWriteEnd {
  kAtOnce,   // the write ends inside StartWrite (StartWrite says kCompletedAtOnce)
  kLater,    // the write stays under way until the device calls SimBus::EndWrite; a device
             // that never calls it plays a write that never ends
  kRefused,  // the write is refused (StartWrite says kRefused, no event follows)
};

// The device's side of the conversation. One object may serve several devices; the bus keeps
// it alive (shared ownership) for as long as any call into it is under way.
class SimDeviceBehaviour {
 public:
  virtual ~SimDeviceBehaviour() = default;

  // Called with each output report that the host starts writing to `device`, on the thread
  // that called StartWrite (for the link: the window thread or one of its workers), with no bus
  // lock held. `report` is the bus's own copy and is valid only during the call.
  //
  // The behaviour may, here or later and from any thread:
  //  - send input reports with bus.SendInput(device, ...), also BEFORE it ends the write it is
  //    answering (a device that replies to a page before the host has seen the end of the
  //    page's last write);
  //  - end a write it answered with kLater by bus.EndWrite(device), also from inside this call;
  //  - vanish with bus.Unplug(device).
  virtual SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId device,
                                     std::span<const std::uint8_t> report) = 0;
};

// How a device presents itself on the bus.
struct SimDeviceInfo {
  std::uint16_t vendorId = kUpdaterVendorId;
  std::uint16_t productId = kUpdaterProductId;
  std::uint16_t versionNumber = 0x0100;
  // UTF-16 strings; nullopt when the device's string cannot be read.
  std::optional<std::u16string> manufacturer = u"Qarvelt";
  std::optional<std::u16string> product = u"KV874C DFU";
  // Its serial number; nullopt when it has none. Empty: the bus makes one up from the device's
  // number ("SIM0001" for device 0), so that units of one model differ as real ones do, also
  // when one replaces another in the same socket.
  std::optional<std::u16string> serial = u"";
  // False: this user has no permission to open the device for reading or writing (the query
  // open still works, as it needs no access rights). ProbeAccess then says kNoPermission.
  bool openable = true;
  // False: even the query open fails, so a search skips the device.
  bool queryOpenable = true;
  // Its place on the bus (BusPlace). Empty: the bus makes one up from the device's number, as
  // if every device sat on its own port of one hub ("1-1.1" for device 0). A test that replugs
  // a device into "the same socket" passes the place again.
  std::string place{};
  // Its interface path. Empty: PathOf(its number). A test that plugs a unit under the path of
  // one unplugged before plays a system that reuses its node names, as Linux's hidraw does; no
  // two devices present at once may share a path.
  std::string path{};
};

// What the bus saw on one device, for tests.
struct SimDeviceStats {
  std::size_t writesStarted = 0;     // StartWrite calls that reached the behaviour
  std::size_t writesOverlapped = 0;  // StartWrite calls made while a write was under way
  std::size_t openHandles = 0;       // handles (query, read, write) open on it now
  std::size_t opens = 0;             // opens of any kind (failed ones too) that named it
  std::size_t probes = 0;            // ProbeAccess calls that named it
};

class SimBus final : public HidPlatform {
 public:
  // Input reports kept for a read handle while no read is under way on it; later ones are
  // dropped, as a full system buffer drops them.
  static constexpr std::size_t kInputQueueDepth = 64;

  SimBus();
  ~SimBus() override;
  SimBus(const SimBus&) = delete;
  SimBus& operator=(const SimBus&) = delete;

  // --- Driving the bus (any thread) ---

  // Adds a device and posts a kArrival notice naming its path. `behaviour` may be null: the
  // device then ends every write at once and never answers.
  SimDeviceId Plug(SimDeviceInfo info, std::shared_ptr<SimDeviceBehaviour> behaviour);
  // Removes a device: it leaves the enumeration, reads under way on it end with 0 bytes, a
  // write under way on it ends without its event (a lost report), later reads cannot start and
  // later writes are refused. Posts a kRemoveComplete notice naming its path. A second call, or
  // an unknown id, does nothing.
  void Unplug(SimDeviceId device);
  // The interface path that a device gets unless its SimDeviceInfo names one ("sim://hid/<n>").
  static std::string PathOf(SimDeviceId device);

  // Sends one input report of any length from the device. It completes a read under way on each
  // of the device's open read handles (a report longer than the read's buffer ends that read
  // with an error, 0 bytes), or waits in that handle's queue. Dropped when the device is gone.
  void SendInput(SimDeviceId device, std::span<const std::uint8_t> report);
  // Ends the device's write under way (answered kLater) and signals its event. False when no
  // write was under way.
  bool EndWrite(SimDeviceId device);

  // While set, CreateEvent fails (kNoEvent), as when the system has run out of them.
  void SetEventCreationFails(bool fails);

  SimDeviceStats StatsOf(SimDeviceId device) const;
  // Events created and not yet destroyed, handles open on every device: for leak checks.
  std::size_t LiveEventCount() const;
  std::size_t OpenHandleCount() const;

  // --- HidPlatform ---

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
  std::string BusPlace(const std::string& path) override;

 private:
  struct Event;
  struct Device;
  struct Handle;

  std::shared_ptr<Event> FindEvent(PlatformEvent event) const REQUIRES(mutex_);
  // kNoDevice when not present
  SimDeviceId FindPresent(const std::string& path) const REQUIRES(mutex_);
  Handle* FindHandle(PlatformHandle handle) REQUIRES(mutex_);
  PlatformHandle OpenHandle(const std::string& path, int kind) EXCLUDES(mutex_);
  void PostNotice(DeviceNotice::Event event, const std::string& path) EXCLUDES(mutex_);

  mutable Mutex mutex_;
  // every device ever plugged
  std::map<SimDeviceId, std::unique_ptr<Device>> devices_ GUARDED_BY(mutex_);
  std::map<PlatformHandle, std::unique_ptr<Handle>> handles_ GUARDED_BY(mutex_);
  std::map<PlatformEvent, std::shared_ptr<Event>> events_ GUARDED_BY(mutex_);
  SimDeviceId nextDevice_ GUARDED_BY(mutex_) = 0;
  PlatformHandle nextHandle_ GUARDED_BY(mutex_) = 1;
  PlatformEvent nextEvent_ GUARDED_BY(mutex_) = 1;
  bool eventCreationFails_ GUARDED_BY(mutex_) = false;

  Mutex noticeMutex_;  // held while posting, so registration waits for a post under way
  DeviceNoticeReceiver* receiver_ GUARDED_BY(noticeMutex_) = nullptr;
};

}  // namespace brelmox
