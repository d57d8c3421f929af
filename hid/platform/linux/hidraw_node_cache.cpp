// SPDX-License-Identifier: MIT
#include "hid/platform/linux/hidraw_node_cache.h"

#include <sys/stat.h>

#include "hid/platform/linux/linux_udev.h"

namespace brelmox {

// Remembers the hidraw node list and each node's description for as long as the folder's stamp
// stays the same. Nodes and Entry both call ForgetIfChanged under mutex_ before they look, then
// ask source_ only for what is missing.
bool FolderStamp::operator==(const FolderStamp& other) const {
  return device == other.device && inode == other.inode &&
         modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec;
}

std::optional<FolderStamp> StampOf(const char* folder) {
  struct stat status {};
  if (::stat(folder, &status) != 0) return std::nullopt;
  return FolderStamp{status.st_dev, status.st_ino, status.st_mtim};
}

HidrawNodeCache::HidrawNodeCache()
    : HidrawNodeCache(Source{
          .stamp = [] { return StampOf("/dev"); },
          .enumerate = EnumerateHidrawNodes,
          .describe = [](dev_t node) -> std::optional<HidrawEntry> {
            const auto record = LookUpHidraw(node);
            if (!record) return std::nullopt;
            return EntryFromRecord(*record);
          },
      }) {}

void HidrawNodeCache::ForgetIfChanged() {
  // The stamp is taken before any enumeration, so a change made during one shows up as a new stamp
  // on the next call.
  const std::optional<FolderStamp> now = source_.stamp();
  // Two failed stamps do not count as equal: without a stamp, everything is dropped on each call.
  if (now && stamp_ && *now == *stamp_) return;
  stamp_ = now;
  nodes_.reset();
  entries_.clear();
}

std::vector<std::string> HidrawNodeCache::Nodes() {
  MutexLock lock(mutex_);
  ForgetIfChanged();
  if (!nodes_) nodes_ = source_.enumerate();
  return *nodes_;
}

std::optional<HidrawEntry> HidrawNodeCache::Entry(dev_t node) {
  MutexLock lock(mutex_);
  ForgetIfChanged();
  const auto known = entries_.find(node);
  if (known != entries_.end()) return known->second;
  // A nullopt is stored too, so a node without a record is not looked up again until the folder
  // changes.
  return entries_[node] = source_.describe(node);
}

}  // namespace brelmox
