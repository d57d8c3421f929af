// SPDX-License-Identifier: MIT
#include <sys/stat.h>

#include "tests/image/fifo.h"

// Makes a FIFO for the owner alone; an existing path gives false.
bool MakeFifo(const std::filesystem::path& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}
