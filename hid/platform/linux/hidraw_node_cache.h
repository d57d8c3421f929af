// SPDX-License-Identifier: MIT
#pragma once
// The hidraw nodes present and what udev says of each, asked again only when the folder of the
// device nodes has changed. The window polls every 100 ms while no device is connected, and a
// udev enumeration each time was most of what the idle window cost. A node is added to or
// removed from /dev whenever a hidraw device comes or goes (the kernel makes and removes it),
// and either changes the folder's modification time, so an unchanged stamp means the same
// nodes for the same devices. When the stamp cannot be read, every call asks udev.

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/linux/linux_hidraw_record.h"
#include "hid/thread_safety.h"

namespace brelmox {

// Identifies one state of a folder: its identity and its modification time.
struct FolderStamp {
  dev_t device = 0;
  ino_t inode = 0;
  std::timespec modified{};
  bool operator==(const FolderStamp& other) const;
};

// The stamp of a folder now; nullopt when it cannot be read.
std::optional<FolderStamp> StampOf(const char* folder);

class HidrawNodeCache {
 public:
  struct Source {
    std::function<std::optional<FolderStamp>()> stamp;
    std::function<std::vector<std::string>()> enumerate;
    std::function<std::optional<HidrawEntry>(dev_t)> describe;
  };
  // The system's: /dev, udev's enumeration and udev's record of a node.
  HidrawNodeCache();
  explicit HidrawNodeCache(Source source) : source_(std::move(source)) {}

  // The device nodes of the hidraw devices present, as udev lists them.
  std::vector<std::string> Nodes() EXCLUDES(mutex_);
  // What udev says of the node with this device number; nullopt when it is no hidraw node.
  std::optional<HidrawEntry> Entry(dev_t node) EXCLUDES(mutex_);

 private:
  // Drops what was learnt when the folder changed (or cannot be stamped).
  void ForgetIfChanged() REQUIRES(mutex_);

  const Source source_;
  Mutex mutex_;
  std::optional<FolderStamp> stamp_ GUARDED_BY(mutex_);
  std::optional<std::vector<std::string>> nodes_ GUARDED_BY(mutex_);
  std::map<dev_t, std::optional<HidrawEntry>> entries_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
