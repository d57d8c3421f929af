// SPDX-License-Identifier: MIT
#include "hid/platform/sim/sim_bus.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <utility>

namespace brelmox {

namespace {

// Keeps a table of devices, open handles and events under one lock, and plays reads and writes
// between a host and behaviour objects. A write claims its device's write slot, runs the behaviour
// unlocked, then ends at once, later or refused. Input goes the other way: it fills the buffer of
// a waiting read or joins the handle's queue. Either direction reports its end by signalling the
// event that the caller passed in. Code that holds the bus lock may take an event's lock but not
// the reverse, and waits happen with the bus lock released.
constexpr char kPathPrefix[] = "sim://hid/";

// Unscoped, so that a kind converts to the plain int that OpenHandle and Handle::kind use.
enum HandleKind { kQuery, kRead, kWrite };

// "SIM0001" for device 0: counted from 1, as the made-up places are.
std::u16string MadeUpSerial(int device) {
  std::string digits = std::to_string(device + 1);
  // Device 0 gives "1", padded with three zeros to "0001"; device 9999 gives "10000" and stays as
  // it is. Without the size test the unsigned subtraction would wrap.
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  const std::string text = "SIM" + digits;
  return {text.begin(), text.end()};
}

}  // namespace

// A manual-reset event. Its lock is a leaf: nothing else is locked while it is held.
struct SimBus::Event {
  Mutex mutex;
  std::condition_variable signalled;
  bool set GUARDED_BY(mutex) = false;

  // The flag stays set until ResetEvent, so a signal that comes before the wait is not lost.
  // Notifying after the unlock spares a woken waiter from blocking on this mutex.
  void Set() {
    {
      MutexLock lock(mutex);
      set = true;
    }
    signalled.notify_all();
  }
};

// Entries are never erased from devices_, only marked absent, so devices_.at() on the device
// number of an open handle always finds one.
struct SimBus::Device {
  SimDeviceInfo info;
  std::shared_ptr<SimDeviceBehaviour> behaviour;
  bool present = true;
  // The write under way, if any: its handle and event.
  PlatformHandle writeHandle = kNoHandle;
  // Non-null exactly while a write is under way. There is one slot per device, not per handle, so
  // an overlapping write takes it over from the earlier one.
  std::shared_ptr<Event> writeDone;
  SimDeviceStats stats;
};

struct SimBus::Handle {
  SimDeviceId device = 0;
  int kind = kQuery;
  // The read under way on a read handle: where its bytes go and what to signal.
  std::uint8_t* readBuffer = nullptr;
  std::size_t readLength = 0;
  // Non-null exactly while a read is under way; whoever ends the read clears it, which lets the
  // next StartRead in.
  std::shared_ptr<Event> readDone;
  // Outcome of the last ended read, kept for GetReadResult; 0 stands for a failed read.
  std::size_t lastReadCount = 0;
  std::deque<std::vector<std::uint8_t>> queued;  // input reports waiting for a read
};

// Defaulted here rather than in the header because destroying the maps needs the complete Device
// and Handle types.
SimBus::SimBus() = default;
SimBus::~SimBus() = default;

std::string SimBus::PathOf(SimDeviceId device) {
  return kPathPrefix + std::to_string(device);
}

// Hands out shared ownership, so a caller can go on using the event after releasing the bus lock,
// even if DestroyEvent runs meanwhile.
std::shared_ptr<SimBus::Event> SimBus::FindEvent(PlatformEvent event) const {
  auto it = events_.find(event);
  return it == events_.end() ? nullptr : it->second;
}

// Absent devices are skipped, so a path used again leads to the unit plugged in now, not to its
// predecessor.
SimDeviceId SimBus::FindPresent(const std::string& path) const {
  for (const auto& [id, device] : devices_) {
    if (device->present && device->info.path == path) return id;
  }
  return kNoDevice;
}

SimBus::Handle* SimBus::FindHandle(PlatformHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.get();
}

SimDeviceId SimBus::Plug(SimDeviceInfo info, std::shared_ptr<SimDeviceBehaviour> behaviour) {
  SimDeviceId id;
  std::string path;
  {
    MutexLock lock(mutex_);
    id = nextDevice_++;
    if (info.place.empty()) info.place = "1-1." + std::to_string(id + 1);
    if (info.serial && info.serial->empty()) info.serial = MadeUpSerial(id);
    if (info.path.empty()) info.path = PathOf(id);
    path = info.path;
    auto device = std::make_unique<Device>();
    device->info = std::move(info);
    device->behaviour = std::move(behaviour);
    devices_.emplace(id, std::move(device));
  }
  // Posted once the device is in the table and the lock is free, so a receiver can open the path
  // from inside the notice.
  PostNotice(DeviceNotice::Event::kArrival, path);
  return id;
}

void SimBus::Unplug(SimDeviceId id) {
  std::string path;
  {
    MutexLock lock(mutex_);
    auto it = devices_.find(id);
    if (it == devices_.end() || !it->second->present) return;
    Device& device = *it->second;
    path = device.info.path;
    device.present = false;
    // Drops only the bus's reference. StartWrite holds its own while it calls the behaviour, so a
    // behaviour may unplug its device from inside OnOutputReport.
    device.behaviour.reset();
    // The write under way is lost: it ends without its event.
    device.writeHandle = kNoHandle;
    device.writeDone.reset();
    for (auto& [number, handle] : handles_) {
      if (handle->device != id || !handle->readDone) continue;
      // The caller's buffer is let go before the signal, since the caller may reuse it as soon as
      // it wakes. Its GetReadResult then sees 0 bytes.
      handle->lastReadCount = 0;
      handle->readBuffer = nullptr;
      std::exchange(handle->readDone, nullptr)->Set();
    }
  }
  PostNotice(DeviceNotice::Event::kRemoveComplete, path);
}

void SimBus::SendInput(SimDeviceId id, std::span<const std::uint8_t> report) {
  MutexLock lock(mutex_);
  auto it = devices_.find(id);
  if (it == devices_.end() || !it->second->present) return;
  // Each read handle on the device gets its own copy of the report; query and write handles are
  // passed over.
  for (auto& [number, handle] : handles_) {
    if (handle->device != id || handle->kind != kRead) continue;
    if (handle->readDone) {
      // With a 64-byte buffer, a 64-byte report gives a count of 64, while a 65-byte one copies
      // nothing and gives 0.
      const bool fits = report.size() <= handle->readLength;
      if (fits) std::copy(report.begin(), report.end(), handle->readBuffer);
      handle->lastReadCount = fits ? report.size() : 0;
      handle->readBuffer = nullptr;
      std::exchange(handle->readDone, nullptr)->Set();
    } else if (handle->queued.size() < kInputQueueDepth) {
      handle->queued.emplace_back(report.begin(), report.end());
    }
  }
}

// When called from inside OnOutputReport, this empties the slot that StartWrite checks afterwards,
// so that StartWrite returns kPending although the event is already set.
bool SimBus::EndWrite(SimDeviceId id) {
  MutexLock lock(mutex_);
  auto it = devices_.find(id);
  if (it == devices_.end() || !it->second->writeDone) return false;
  it->second->writeHandle = kNoHandle;
  std::exchange(it->second->writeDone, nullptr)->Set();
  return true;
}

SimDeviceStats SimBus::StatsOf(SimDeviceId id) const {
  MutexLock lock(mutex_);
  auto it = devices_.find(id);
  if (it == devices_.end()) return {};
  SimDeviceStats stats = it->second->stats;
  // Counted afresh from the handle table on each call; the stored stats do not track it.
  stats.openHandles = static_cast<std::size_t>(std::count_if(
      handles_.begin(), handles_.end(), [id](const auto& h) { return h.second->device == id; }));
  return stats;
}

std::size_t SimBus::LiveEventCount() const {
  MutexLock lock(mutex_);
  return events_.size();
}

std::size_t SimBus::OpenHandleCount() const {
  MutexLock lock(mutex_);
  return handles_.size();
}

std::vector<std::string> SimBus::EnumeratePresentInterfaces() {
  MutexLock lock(mutex_);
  std::vector<std::string> paths;
  for (const auto& [id, device] : devices_) {
    if (device->present) paths.push_back(device->info.path);
  }
  return paths;
}

PlatformHandle SimBus::OpenHandle(const std::string& path, int kind) {
  MutexLock lock(mutex_);
  const SimDeviceId id = FindPresent(path);
  if (id == kNoDevice) return kNoHandle;
  Device& device = *devices_.at(id);
  // Counted before the permission test, so refused opens are included, but a path with no present
  // device counts nowhere.
  ++device.stats.opens;
  if (kind == kQuery ? !device.info.queryOpenable : !device.info.openable) return kNoHandle;
  // Numbers only go up, so a closed handle's number does not come to mean a newer handle.
  const PlatformHandle number = nextHandle_++;
  auto handle = std::make_unique<Handle>();
  handle->device = id;
  handle->kind = kind;
  handles_.emplace(number, std::move(handle));
  return number;
}

PlatformHandle SimBus::OpenQuery(const std::string& path) {
  return OpenHandle(path, kQuery);
}
PlatformHandle SimBus::OpenForRead(const std::string& path) {
  return OpenHandle(path, kRead);
}
PlatformHandle SimBus::OpenForWrite(const std::string& path) {
  return OpenHandle(path, kWrite);
}

// Needs an open handle but not a present device: a handle opened before Unplug still answers from
// the stored info.
std::optional<HidAttributes> SimBus::GetAttributes(PlatformHandle query) {
  MutexLock lock(mutex_);
  Handle* handle = FindHandle(query);
  if (handle == nullptr) return std::nullopt;
  const SimDeviceInfo& info = devices_.at(handle->device)->info;
  return HidAttributes{info.vendorId, info.productId, info.versionNumber};
}

std::optional<std::u16string> SimBus::GetManufacturerString(PlatformHandle handle) {
  MutexLock lock(mutex_);
  Handle* found = FindHandle(handle);
  if (found == nullptr) return std::nullopt;
  return devices_.at(found->device)->info.manufacturer;
}

std::optional<std::u16string> SimBus::GetProductString(PlatformHandle handle) {
  MutexLock lock(mutex_);
  Handle* found = FindHandle(handle);
  if (found == nullptr) return std::nullopt;
  return devices_.at(found->device)->info.product;
}

std::optional<std::u16string> SimBus::GetSerialNumberString(PlatformHandle handle) {
  MutexLock lock(mutex_);
  Handle* found = FindHandle(handle);
  if (found == nullptr) return std::nullopt;
  return devices_.at(found->device)->info.serial;
}

void SimBus::CloseHandle(PlatformHandle number) {
  MutexLock lock(mutex_);
  auto it = handles_.find(number);
  if (it == handles_.end()) return;
  Handle& handle = *it->second;
  // Wakes a GetReadResult that is waiting on this read; it then finds the handle gone and returns
  // 0.
  if (handle.readDone) std::exchange(handle.readDone, nullptr)->Set();
  Device& device = *devices_.at(handle.device);
  // Only the handle that started the write abandons it; closing another handle of the same device
  // leaves the write under way.
  if (device.writeHandle == number) {
    // A write ended by closing its handle is abandoned: no event follows it.
    device.writeHandle = kNoHandle;
    device.writeDone.reset();
  }
  handles_.erase(it);
}

void SimBus::SetEventCreationFails(bool fails) {
  MutexLock lock(mutex_);
  eventCreationFails_ = fails;
}

PlatformEvent SimBus::CreateEvent() {
  MutexLock lock(mutex_);
  if (eventCreationFails_) return kNoEvent;
  const PlatformEvent number = nextEvent_++;
  events_.emplace(number, std::make_shared<Event>());
  return number;
}

void SimBus::SetEvent(PlatformEvent event) {
  std::shared_ptr<Event> found;
  {
    MutexLock lock(mutex_);
    found = FindEvent(event);
  }
  if (found) found->Set();
}

void SimBus::ResetEvent(PlatformEvent event) {
  std::shared_ptr<Event> found;
  {
    MutexLock lock(mutex_);
    found = FindEvent(event);
  }
  if (!found) return;
  MutexLock lock(found->mutex);
  found->set = false;
}

// The bus lock is released before the wait, otherwise no other thread could look the event up to
// set it. Waking does not reset the event, and DestroyEvent does not wake a waiter.
void SimBus::WaitEvent(PlatformEvent event) {
  std::shared_ptr<Event> found;
  {
    MutexLock lock(mutex_);
    found = FindEvent(event);
  }
  // Waiting on an event that does not exist returns at once rather than hang.
  if (!found) return;
  MutexLock lock(found->mutex);
  found->signalled.wait(lock.ForWait(), [&]() REQUIRES(found->mutex) { return found->set; });
}

void SimBus::DestroyEvent(PlatformEvent event) {
  MutexLock lock(mutex_);
  // A read or write under way shares ownership and still signals the event; only lookups by number
  // stop finding it.
  events_.erase(event);
}

// The event is not reset here, so the caller must do that first: a leftover signal would let
// GetReadResult skip its wait and return the previous count. The buffer must stay valid until the
// read ends.
bool SimBus::StartRead(PlatformHandle number, std::uint8_t* buffer, std::size_t length,
                       PlatformEvent done) {
  MutexLock lock(mutex_);
  Handle* handle = FindHandle(number);
  std::shared_ptr<Event> event = FindEvent(done);
  if (handle == nullptr || handle->kind != kRead || handle->readDone || !event ||
      !devices_.at(handle->device)->present) {
    // A rejected start leaves a count of 0, except while another read is under way, whose result
    // is not to be touched.
    if (handle != nullptr && !handle->readDone) handle->lastReadCount = 0;
    return false;
  }
  // A waiting report ends the read inside this call. The caller still gets true and finds the
  // event already set, so both cases are handled alike. A report too long for the buffer is used
  // up too.
  if (!handle->queued.empty()) {
    const std::vector<std::uint8_t> report = std::move(handle->queued.front());
    handle->queued.pop_front();
    const bool fits = report.size() <= length;
    if (fits) std::copy(report.begin(), report.end(), buffer);
    handle->lastReadCount = fits ? report.size() : 0;
    event->Set();
    return true;
  }
  handle->readBuffer = buffer;
  handle->readLength = length;
  handle->readDone = std::move(event);
  return true;
}

std::size_t SimBus::GetReadResult(PlatformHandle number, PlatformEvent /*done*/) {
  std::shared_ptr<Event> event;
  {
    MutexLock lock(mutex_);
    Handle* handle = FindHandle(number);
    if (handle == nullptr) return 0;
    if (!handle->readDone) return handle->lastReadCount;
    event = handle->readDone;
  }
  // The read is still under way: wait for its end (data, removal or CloseHandle).
  {
    MutexLock lock(event->mutex);
    event->signalled.wait(lock.ForWait(), [&]() REQUIRES(event->mutex) { return event->set; });
  }
  // The handle is looked up again because it may have been closed during the wait, which would
  // leave the earlier pointer dangling.
  MutexLock lock(mutex_);
  Handle* handle = FindHandle(number);
  return handle == nullptr ? 0 : handle->lastReadCount;
}

WriteStart SimBus::StartWrite(PlatformHandle number, const std::uint8_t* data, std::size_t length,
                              PlatformEvent done) {
  std::shared_ptr<SimDeviceBehaviour> behaviour;
  std::shared_ptr<Event> event;
  SimDeviceId id;
  std::vector<std::uint8_t> report(data, data + length);
  {
    MutexLock lock(mutex_);
    Handle* handle = FindHandle(number);
    event = FindEvent(done);
    // Refusals up to the presence test reach neither the behaviour nor the write counters.
    if (handle == nullptr || handle->kind != kWrite || !event) return WriteStart::kRefused;
    id = handle->device;
    Device& device = *devices_.at(id);
    if (!device.present) return WriteStart::kRefused;
    ++device.stats.writesStarted;
    if (device.writeDone) ++device.stats.writesOverlapped;
    // The slot is claimed before the behaviour runs, so that an EndWrite from inside the call, or
    // from another thread during it, finds the write.
    device.writeHandle = number;
    device.writeDone = event;
    behaviour = device.behaviour;
  }
  const SimWriteEnd end =
      behaviour ? behaviour->OnOutputReport(*this, id, report) : SimWriteEnd::kAtOnce;
  // Nothing is touched after kLater, as the write may already have been ended from elsewhere.
  if (end == SimWriteEnd::kLater) return WriteStart::kPending;
  MutexLock lock(mutex_);
  Device& device = *devices_.at(id);
  // Meanwhile the behaviour may have ended the write itself (its event is signalled) or the
  // write may have been lost (device gone, handle closed): either way it is no longer ours to
  // end, and the caller sees it as a write that was under way.
  if (device.writeDone != event || device.writeHandle != number) {
    return end == SimWriteEnd::kRefused ? WriteStart::kRefused : WriteStart::kPending;
  }
  // The slot is emptied before the event is set, so a writer woken by it does not count as
  // overlapping. A refusal empties the slot without a signal.
  device.writeHandle = kNoHandle;
  device.writeDone.reset();
  if (end == SimWriteEnd::kRefused) return WriteStart::kRefused;
  event->Set();
  return WriteStart::kCompletedAtOnce;
}

void SimBus::RegisterDeviceNotices(DeviceNoticeReceiver* receiver) {
  // Waits for a post under way, so once this returns the previous receiver gets no further
  // notices.
  MutexLock lock(noticeMutex_);
  receiver_ = receiver;
}

void SimBus::PostNotice(DeviceNotice::Event event, const std::string& path) {
  MutexLock lock(noticeMutex_);
  if (receiver_ == nullptr) return;
  receiver_->PostDeviceNotice(DeviceNotice{event, true, path});
}

InterfaceAccess SimBus::ProbeAccess(const std::string& path) {
  MutexLock lock(mutex_);
  const SimDeviceId id = FindPresent(path);
  if (id == kNoDevice) return InterfaceAccess::kAbsent;
  Device& device = *devices_.at(id);
  // Counted apart from opens, since a probe creates no handle.
  ++device.stats.probes;
  return device.info.openable ? InterfaceAccess::kOpenable : InterfaceAccess::kNoPermission;
}

std::string SimBus::BusPlace(const std::string& path) {
  MutexLock lock(mutex_);
  const SimDeviceId id = FindPresent(path);
  return id == kNoDevice ? std::string() : devices_.at(id)->info.place;
}

}  // namespace brelmox
