// SPDX-License-Identifier: MIT
#include "tests/image/fifo.h"

// Makes nothing and returns false, so callers skip the FIFO case.
bool MakeFifo(const std::filesystem::path&) {
  return false;
}
