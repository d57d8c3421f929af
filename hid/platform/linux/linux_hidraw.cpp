// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_hidraw.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "hid/platform/linux/event_fd.h"
#include "hid/platform/linux/hidraw_read_channel.h"
#include "hid/platform/linux/hidraw_write_channel.h"
#include "hid/platform/linux/linux_udev.h"

namespace brelmox {
namespace {

// Opens without blocking (a FIFO put in a node's place cannot stall the caller) and only
// character devices: anything else reads as no device there.
int OpenNode(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat status {};
  // Checks the opened descriptor rather than the path, so the answer holds for the very file that
  // was opened even if the path is replaced meanwhile.
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) {
    ::close(fd);
    // Set after close(), which may itself change errno. ProbeAccess counts ENODEV as an absent
    // node.
    errno = ENODEV;
    return -1;
  }
  return fd;
}

// O_CLOEXEC keeps the descriptors out of programs started later; O_NOCTTY keeps a terminal found
// at the path from becoming the controlling one.
constexpr int kCommonFlags = O_CLOEXEC | O_NOCTTY;

}  // namespace

// Ends the transfers of a read or write channel. A query handle holds only a record, so there is
// nothing to end. The descriptor itself goes with the last reference to the channel.
void LinuxHidraw::CloseChannelOf(const Handle& handle) {
  if (const auto* read = std::get_if<std::shared_ptr<HidrawReadChannel>>(&handle)) {
    (*read)->Close();
  } else if (const auto* write = std::get_if<std::shared_ptr<HidrawWriteChannel>>(&handle)) {
    (*write)->Close();
  }
}

LinuxHidraw::LinuxHidraw() : LinuxHidraw(NodeAccess{}) {}

LinuxHidraw::LinuxHidraw(NodeOpener opener) : LinuxHidraw(NodeAccess{.open = std::move(opener)}) {}

// The closer's and the opener's functions each hold their own reference to the write watch,
// because an open or close may still be running after this object is gone.
LinuxHidraw::LinuxHidraw(NodeAccess access)
    : writes_(std::make_shared<KernelWriteWatch>()),
      closer_(DescriptorCloser::Make([writes = writes_, close = std::move(access.close)](int fd) {
        // With the default limit of 50 ms, a write that entered the kernel 20 ms ago lets the
        // close go ahead, while one that entered 60 ms ago holds it back until that write leaves.
        writes->AwaitNoHeldWrite();
        if (close) {
          close(fd);
        } else {
          ::close(fd);
        }
      })),
      opener_(
          [writes = writes_, open = access.open ? std::move(access.open) : NodeOpener(OpenNode)](
              const std::string& path, int flags) {
            writes->AwaitNoHeldWrite();
            return open(path, flags);
          },
          closer_, access.openBound) {}

LinuxHidraw::~LinuxHidraw() {
  // Comes first, so that no notice reaches the receiver while the handles are being closed.
  monitor_.SetReceiver(nullptr);
  std::map<PlatformHandle, Handle> handles;
  {
    MutexLock lock(mutex_);
    handles.swap(handles_);
  }
  for (const auto& [id, handle] : handles) CloseChannelOf(handle);
}

// --- Handles ---

PlatformHandle LinuxHidraw::AddHandle(Handle handle) {
  MutexLock lock(mutex_);
  // Handles and events draw on one counter: if the first handle is 1, an event made next is 2, and
  // passing 2 as a handle finds nothing.
  const PlatformHandle id = nextId_++;
  handles_.emplace(id, std::move(handle));
  return id;
}

std::optional<LinuxHidraw::Handle> LinuxHidraw::FindHandle(PlatformHandle handle) {
  MutexLock lock(mutex_);
  const auto found = handles_.find(handle);
  if (found == handles_.end()) return std::nullopt;
  // Returns a copy, whose shared pointer keeps the channel or record alive for the caller even if
  // another thread closes the handle meanwhile.
  return found->second;
}

std::vector<std::string> LinuxHidraw::EnumeratePresentInterfaces() {
  return nodes_.Nodes();
}

PlatformHandle LinuxHidraw::OpenQuery(const std::string& path) {
  auto entry = EntryOfPath(path);
  if (!entry) return kNoHandle;
  // The record is a snapshot: later calls on this handle answer from it, even after the device has
  // gone.
  return AddHandle(std::make_shared<const HidrawEntry>(std::move(*entry)));
}

std::optional<HidAttributes> LinuxHidraw::GetAttributes(PlatformHandle query) {
  const auto entry = EntryOf(query);
  if (!entry) return std::nullopt;
  return entry->attributes;
}

PlatformHandle LinuxHidraw::OpenForRead(const std::string& path) {
  const int fd = opener_.Open(path, O_RDONLY | O_NONBLOCK | kCommonFlags);
  if (fd < 0) return kNoHandle;
  return AddHandle(std::make_shared<HidrawReadChannel>(HeldFd(fd, closer_)));
}

PlatformHandle LinuxHidraw::OpenForWrite(const std::string& path) {
  // The channel makes it blocking: its worker waits in write() until the transfer has ended.
  const int fd = opener_.Open(path, O_WRONLY | kCommonFlags);
  if (fd < 0) return kNoHandle;
  try {
    return AddHandle(HidrawWriteChannel::Open(HeldFd(fd, closer_), writes_));
  } catch (const std::system_error&) {
    return kNoHandle;  // no worker thread: the channel has let the descriptor go
  }
}

std::optional<HidrawEntry> LinuxHidraw::EntryOf(PlatformHandle handle) {
  const auto found = FindHandle(handle);
  if (!found) return std::nullopt;
  // A query handle answers from its snapshot. A channel has none, so its node's device number is
  // looked up in the cache instead.
  if (const auto* entry = std::get_if<std::shared_ptr<const HidrawEntry>>(&*found)) {
    return **entry;
  }
  // A channel keeps its descriptor open while we hold it.
  const auto* read = std::get_if<std::shared_ptr<HidrawReadChannel>>(&*found);
  const int fd =
      read != nullptr ? (*read)->fd() : std::get<std::shared_ptr<HidrawWriteChannel>>(*found)->fd();
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
  return nodes_.Entry(status.st_rdev);
}

std::optional<std::u16string> LinuxHidraw::GetManufacturerString(PlatformHandle handle) {
  const auto entry = EntryOf(handle);
  if (!entry) return std::nullopt;
  return entry->manufacturer;
}

std::optional<std::u16string> LinuxHidraw::GetProductString(PlatformHandle handle) {
  const auto entry = EntryOf(handle);
  if (!entry) return std::nullopt;
  return entry->product;
}

std::optional<std::u16string> LinuxHidraw::GetSerialNumberString(PlatformHandle handle) {
  const auto entry = EntryOf(handle);
  if (!entry) return std::nullopt;
  return entry->serial;
}

void LinuxHidraw::CloseHandle(PlatformHandle handle) {
  Handle closing;
  {
    MutexLock lock(mutex_);
    const auto found = handles_.find(handle);
    if (found == handles_.end()) return;
    closing = std::move(found->second);
    // Taken out of the map before the channel is closed, so GetReadResult finds no handle and
    // returns 0 for a read that this close ends. The close runs without mutex_, and closing the
    // same number again does nothing.
    handles_.erase(found);
  }
  CloseChannelOf(closing);
}

// --- Events ---

std::shared_ptr<EventFd> LinuxHidraw::FindEvent(PlatformEvent event) {
  MutexLock lock(mutex_);
  const auto found = events_.find(event);
  return found == events_.end() ? nullptr : found->second;
}

PlatformEvent LinuxHidraw::CreateEvent() {
  std::shared_ptr<EventFd> event;
  try {
    // Made before the lock is taken and the number drawn, so a failure leaves no trace in the map.
    event = std::make_shared<EventFd>();
  } catch (const std::system_error&) {
    return kNoEvent;
  }
  MutexLock lock(mutex_);
  const PlatformEvent id = nextId_++;
  events_.emplace(id, std::move(event));
  return id;
}

void LinuxHidraw::SetEvent(PlatformEvent event) {
  if (const auto found = FindEvent(event)) found->Set();
}

void LinuxHidraw::ResetEvent(PlatformEvent event) {
  if (const auto found = FindEvent(event)) found->Reset();
}

void LinuxHidraw::WaitEvent(PlatformEvent event) {
  const auto waited = FindEvent(event);
  if (!waited) return;
  // The waiting thread drives an attached read itself: WaitStep polls the node and the event
  // together, and a finished read sets the event, which ends the loop. A round that brings no
  // report just leads to another. With no read under way for this event, as for a write, the
  // thread waits on the event alone.
  while (!waited->IsSet()) {
    const auto read = waited->AttachedRead();
    if (!read || !read->WaitStep(*waited)) waited->Wait();
  }
}

bool LinuxHidraw::IsEventSet(PlatformEvent event) {
  const auto found = FindEvent(event);
  return found && found->IsSet();
}

void LinuxHidraw::DestroyEvent(PlatformEvent event) {
  MutexLock lock(mutex_);
  // Drops only the map's reference. A waiting thread or a transfer under way keeps its own, and is
  // not woken by this.
  events_.erase(event);
}

// --- Reports ---

bool LinuxHidraw::StartRead(PlatformHandle handle, std::uint8_t* buffer, std::size_t length,
                            PlatformEvent done) {
  const auto found = FindHandle(handle);
  const auto event = FindEvent(done);
  if (!found || !event) return false;
  const auto* read = std::get_if<std::shared_ptr<HidrawReadChannel>>(&*found);
  // The channel keeps the bare pointer and fills the buffer later, so the buffer must stay valid
  // until the read has ended or the handle is closed.
  return read != nullptr && (*read)->Start(buffer, length, event);
}

// The event is not needed, since the channel remembers which one its read is to set.
std::size_t LinuxHidraw::GetReadResult(PlatformHandle handle, PlatformEvent) {
  const auto found = FindHandle(handle);
  if (!found) return 0;  // closed: a read ended by CloseHandle delivers nothing
  const auto* read = std::get_if<std::shared_ptr<HidrawReadChannel>>(&*found);
  return read == nullptr ? 0 : (*read)->AwaitResult();
}

WriteStart LinuxHidraw::StartWrite(PlatformHandle handle, const std::uint8_t* data,
                                   std::size_t length, PlatformEvent done) {
  const auto found = FindHandle(handle);
  const auto event = FindEvent(done);
  if (!found || !event) return WriteStart::kRefused;
  const auto* write = std::get_if<std::shared_ptr<HidrawWriteChannel>>(&*found);
  // Unlike a read's buffer, the data is copied before Start returns, so the caller may reuse it at
  // once.
  return write == nullptr ? WriteStart::kRefused : (*write)->Start(data, length, event);
}

// --- Notices and diagnostics ---

void LinuxHidraw::RegisterDeviceNotices(DeviceNoticeReceiver* receiver) {
  monitor_.SetReceiver(receiver);
}

InterfaceAccess LinuxHidraw::ProbeAccess(const std::string& path) {
  // Asks for both directions in one open, so a node that may be read but not written counts as
  // kNoPermission.
  const int fd = opener_.Open(path, O_RDWR | O_NONBLOCK | kCommonFlags);
  if (fd >= 0) {
    closer_->Close(fd);
    return InterfaceAccess::kOpenable;
  }
  // A node that the kernel keeps busy (ETIMEDOUT, EBUSY) is there but cannot be told about now.
  switch (errno) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return InterfaceAccess::kAbsent;
    case EACCES:
    case EPERM:
      return InterfaceAccess::kNoPermission;
    default:
      return InterfaceAccess::kOtherError;
  }
}

std::optional<HidrawEntry> LinuxHidraw::EntryOfPath(const std::string& path) {
  // stat() needs no rights on the node itself.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISCHR(status.st_mode)) return std::nullopt;
  // st_rdev is the number of the device the node stands for; st_dev would be that of the file
  // system holding the node. stat() follows links, so a symbolic link to a node works too.
  return nodes_.Entry(status.st_rdev);
}

std::string LinuxHidraw::BusPlace(const std::string& path) {
  const auto entry = EntryOfPath(path);
  // Empty when the path is missing, is no character device, or names a device that is no hidraw
  // node.
  return entry ? entry->place : std::string();
}

}  // namespace brelmox
