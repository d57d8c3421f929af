// SPDX-License-Identifier: MIT
#include "hid/platform/windows/windows_hid.h"

#include "hid/platform/windows/hid_interface_list.h"
#include "hid/platform/windows/overlapped_channel.h"
#include "hid/platform/windows/system_device_tree.h"
#include "hid/platform/windows/usb_place.h"
#include "hid/platform/windows/win32.h"
#include "hid/platform/windows/win32_texts.h"

namespace brelmox {

// Implements the HID platform on Win32 by giving callers numeric ids in place of system handles
// and events. Two maps guarded by mutex_ turn an id back into its object: a handle entry holds
// either a plain handle for queries or a shared OverlappedChannel for reports, an event entry a
// Win32 event. Methods look an id up under the lock and mostly make the system call after
// releasing it, so a slow device does not hold up the others. A read takes two calls, StartRead
// and then GetReadResult, with the caller's buffer remembered in between.
WindowsHid::~WindowsHid() {
  // Notices stop first, so no receiver is called while the maps are taken down. Handles go before
  // events because closing a channel with a read under way still signals that read's event.
  notices_.SetReceiver(nullptr);
  std::lock_guard lock(mutex_);
  for (auto& [id, handle] : handles_) Dispose(handle);
  for (auto& [id, event] : events_) ::CloseHandle(event);
}

// Ends what an entry owns; the entry must not be used afterwards. A query handle is closed
// directly, while a channel may wait up to kCloseBoundMilliseconds for its cancelled I/O.
void WindowsHid::Dispose(Handle& handle) {
  if (auto* query = std::get_if<QueryHandle>(&handle)) {
    ::CloseHandle(query->system);
    return;
  }
  auto& channel = std::get<ChannelHandle>(handle).channel;
  if (!channel->Close(kCloseBoundMilliseconds)) {
    // The system has not ended the I/O and may still write into the channel's buffer and
    // record: they are left to it for the life of the process.
    new std::shared_ptr<OverlappedChannel>(channel);
  }
}

std::vector<std::string> WindowsHid::EnumeratePresentInterfaces() {
  return ListPresentHidInterfaces();
}

PlatformHandle WindowsHid::AddHandle(Handle handle) {
  std::lock_guard lock(mutex_);
  // Handles and events draw from the same counter, so an id given for one is not found in the
  // other's map.
  const PlatformHandle id = nextId_++;
  handles_.emplace(id, std::move(handle));
  return id;
}

PlatformHandle WindowsHid::Open(const std::string& path, unsigned long access, bool overlapped) {
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (overlapped ? FILE_FLAG_OVERLAPPED : 0);
  HANDLE system = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, flags, nullptr);
  if (system == INVALID_HANDLE_VALUE) return kNoHandle;
  if (!overlapped) return AddHandle(QueryHandle{system});
  // Overlapped opens ask for exactly one access right: GENERIC_READ from OpenForRead gives kRead,
  // GENERIC_WRITE from OpenForWrite gives kWrite. The direction decides whether a failed I/O still
  // signals its event.
  const auto direction = access == GENERIC_READ ? OverlappedChannel::Direction::kRead
                                                : OverlappedChannel::Direction::kWrite;
  return AddHandle(ChannelHandle{std::make_shared<OverlappedChannel>(system, direction)});
}

PlatformHandle WindowsHid::OpenQuery(const std::string& path) {
  // Access 0 asks for neither reading nor writing, which is enough for the attribute and string
  // queries.
  return Open(path, 0, false);
}

PlatformHandle WindowsHid::OpenForRead(const std::string& path) {
  return Open(path, GENERIC_READ, true);
}

PlatformHandle WindowsHid::OpenForWrite(const std::string& path) {
  return Open(path, GENERIC_WRITE, true);
}

std::optional<HidAttributes> WindowsHid::GetAttributes(PlatformHandle query) {
  HANDLE system = nullptr;
  {
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(query);
    if (found == handles_.end()) return std::nullopt;
    const auto* handle = std::get_if<QueryHandle>(&found->second);
    if (handle == nullptr) return std::nullopt;
    system = handle->system;
  }
  // Query handles are opened and closed on the window thread only, so the handle stays open.
  HIDD_ATTRIBUTES attributes{};
  // The HID call expects the structure's size to be filled in beforehand.
  attributes.Size = sizeof(attributes);
  if (!HidD_GetAttributes(system, &attributes)) return std::nullopt;
  return HidAttributes{attributes.VendorID, attributes.ProductID, attributes.VersionNumber};
}

// Works for both kinds of handle. An unknown id, a closed channel and a failed query all give
// nullopt.
std::optional<std::u16string> WindowsHid::HidString(PlatformHandle handle, HidText which) {
  const auto call = [which](HANDLE system) -> std::optional<std::u16string> {
    // One unit more than the call may fill, zeroed: the text ends in a NUL even when the
    // device's string fills all 260 bytes.
    wchar_t buffer[kHidStringBufferBytes / sizeof(wchar_t) + 1] = {};
    BOOLEAN read = FALSE;
    switch (which) {
      case HidText::kManufacturer:
        read = HidD_GetManufacturerString(system, buffer, kHidStringBufferBytes);
        break;
      case HidText::kProduct:
        read = HidD_GetProductString(system, buffer, kHidStringBufferBytes);
        break;
      case HidText::kSerialNumber:
        read = HidD_GetSerialNumberString(system, buffer, kHidStringBufferBytes);
        break;
    }
    if (!read) return std::nullopt;
    return HidStringFromBuffer(buffer);
  };
  std::unique_lock lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return std::nullopt;
  if (const auto* query = std::get_if<QueryHandle>(&found->second)) {
    HANDLE system = query->system;
    lock.unlock();
    return call(system);
  }
  // This copy keeps the channel alive if CloseHandle removes the entry meanwhile. WithHandle holds
  // the channel's own lock during the query, so Close cannot close the system handle in the middle
  // of it.
  const auto channel = std::get<ChannelHandle>(found->second).channel;
  lock.unlock();
  return channel->WithHandle(call, std::optional<std::u16string>{});
}

std::optional<std::u16string> WindowsHid::GetManufacturerString(PlatformHandle handle) {
  return HidString(handle, HidText::kManufacturer);
}

std::optional<std::u16string> WindowsHid::GetProductString(PlatformHandle handle) {
  return HidString(handle, HidText::kProduct);
}

std::optional<std::u16string> WindowsHid::GetSerialNumberString(PlatformHandle handle) {
  return HidString(handle, HidText::kSerialNumber);
}

void WindowsHid::CloseHandle(PlatformHandle handle) {
  std::unique_lock lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return;
  // Taking the entry out under the lock makes a second close of the same id do nothing. Dispose
  // runs after unlocking, since its wait for cancelled I/O would otherwise block every lookup.
  Handle closing = std::move(found->second);
  handles_.erase(found);
  lock.unlock();
  Dispose(closing);
}

PlatformEvent WindowsHid::CreateEvent() {
  // Manual reset, initially clear: once set, the event stays set through waits and IsEventSet
  // checks until it is reset.
  HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (event == nullptr) return kNoEvent;
  std::lock_guard lock(mutex_);
  const PlatformEvent id = nextId_++;
  events_.emplace(id, event);
  return id;
}

// For an unknown id the result is nullptr, which makes SetEvent and ResetEvent do nothing,
// WaitEvent return at once and IsEventSet answer false.
void* WindowsHid::EventOf(PlatformEvent event) {
  std::lock_guard lock(mutex_);
  const auto found = events_.find(event);
  return found == events_.end() ? nullptr : found->second;
}

void WindowsHid::SetEvent(PlatformEvent event) {
  // The leading :: reaches the Win32 function; the bare name would find this method.
  if (HANDLE system = EventOf(event)) ::SetEvent(system);
}

void WindowsHid::ResetEvent(PlatformEvent event) {
  if (HANDLE system = EventOf(event)) ::ResetEvent(system);
}

void WindowsHid::WaitEvent(PlatformEvent event) {
  // mutex_ is already released here, so another thread can get through SetEvent and end the wait.
  if (HANDLE system = EventOf(event)) WaitForSingleObject(system, INFINITE);
}

bool WindowsHid::IsEventSet(PlatformEvent event) {
  HANDLE system = EventOf(event);
  // A timeout of 0 only tests the state and does not block.
  return system != nullptr && WaitForSingleObject(system, 0) == WAIT_OBJECT_0;
}

void WindowsHid::DestroyEvent(PlatformEvent event) {
  std::lock_guard lock(mutex_);
  const auto found = events_.find(event);
  if (found == events_.end()) return;
  ::CloseHandle(found->second);
  events_.erase(found);
}

// Gives nullptr for a query handle as well as for an unknown id.
std::shared_ptr<OverlappedChannel> WindowsHid::ChannelOf(PlatformHandle handle) {
  std::lock_guard lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return nullptr;
  const auto* channel = std::get_if<ChannelHandle>(&found->second);
  return channel == nullptr ? nullptr : channel->channel;
}

bool WindowsHid::StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                           PlatformEvent done) {
  // EventOf locks mutex_ itself, so this lookup comes before the block that locks it.
  HANDLE event = EventOf(done);
  std::shared_ptr<OverlappedChannel> channel;
  {
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end() || event == nullptr) return false;
    auto* entry = std::get_if<ChannelHandle>(&found->second);
    if (entry == nullptr) return false;
    // The system reads into the channel's own buffer; this address is used only when GetReadResult
    // copies the report out. The caller's buffer must therefore stay valid until then, or until
    // CloseHandle has returned.
    entry->readInto = buffer;
    entry->readLength = length;
    channel = entry->channel;
  }
  return channel->StartRead(length, event);
}

// Blocks until the read has ended, using the channel's own condition rather than the event. A
// failed read gives 0, as does a second call without a new StartRead.
std::size_t WindowsHid::GetReadResult(PlatformHandle handle, PlatformEvent /*done*/) {
  std::shared_ptr<OverlappedChannel> channel;
  std::uint8_t* into = nullptr;
  std::size_t length = 0;
  {
    std::lock_guard lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return 0;
    const auto* entry = std::get_if<ChannelHandle>(&found->second);
    // readInto is still null when no read has been started on this handle.
    if (entry == nullptr || entry->readInto == nullptr) return 0;
    channel = entry->channel;
    into = entry->readInto;
    length = entry->readLength;
  }
  // The channel copies nothing once CloseHandle has closed it.
  return channel->TakeReadResult(into, length);
}

// The channel copies the data, so the caller may reuse its buffer on return. The event is
// signalled only if the write succeeds, also after kCompletedAtOnce.
WriteStart WindowsHid::StartWrite(PlatformHandle handle, const std::uint8_t* data,
                                  std::size_t length, PlatformEvent done) {
  HANDLE event = EventOf(done);
  const auto channel = ChannelOf(handle);
  if (channel == nullptr || event == nullptr) return WriteStart::kRefused;
  return channel->StartWrite(data, length, event);
}

void WindowsHid::RegisterDeviceNotices(DeviceNoticeReceiver* receiver) {
  notices_.SetReceiver(receiver);
}

// Tries reading and writing in a single open, so kOpenable means both were granted together. The
// handle is closed again at once.
InterfaceAccess WindowsHid::ProbeAccess(const std::string& path) {
  HANDLE system =
      CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (system != INVALID_HANDLE_VALUE) {
    ::CloseHandle(system);
    return InterfaceAccess::kOpenable;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return InterfaceAccess::kAbsent;
    case ERROR_ACCESS_DENIED:
    // An interface that another program holds without sharing is reported like one whose access is
    // denied.
    case ERROR_SHARING_VIOLATION:
      return InterfaceAccess::kNoPermission;
    default:
      return InterfaceAccess::kOtherError;
  }
}

// Empty when the device is not on USB or its place cannot be found.
std::string WindowsHid::BusPlace(const std::string& path) {
  SystemDeviceTree tree;
  return UsbPlaceOfInterface(tree, path);
}

void WindowsHid::PrepareWorkerThread() {
  // Acts on the calling thread, so each worker must call this itself. The channels' watcher
  // threads run at the same priority.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
}

}  // namespace brelmox
