// SPDX-License-Identifier: MIT
// WebAssembly under Node: its file layer shows a named pipe as a regular file, which no system
// the loader runs on does, so the case is left out there.
#include "tests/image/fifo.h"

bool MakeFifo(const std::filesystem::path&) {
  return false;
}
