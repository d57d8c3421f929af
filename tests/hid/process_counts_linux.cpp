// SPDX-License-Identifier: MIT
#include <dirent.h>

#include "tests/hid/process_counts.h"

namespace {

// Entries in a /proc directory.
std::size_t CountEntries(const char* directory) {
  std::size_t count = 0;
  // A directory that cannot be opened counts as 0.
  if (DIR* dir = opendir(directory)) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

}  // namespace

std::size_t ProcessThreadCount() {
  return CountEntries("/proc/self/task");
}

// The count includes the descriptor opendir itself holds during the scan; comparing two counts
// cancels it out.
std::size_t ProcessHandleCount() {
  return CountEntries("/proc/self/fd");
}
