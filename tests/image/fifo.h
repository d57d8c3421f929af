// SPDX-License-Identifier: MIT
#pragma once
// A FIFO in the file system, where the system has them (fifo_posix.cpp); Windows has none
// (fifo_windows.cpp).

#include <filesystem>

// Makes a FIFO at `path`; false when it cannot, or the system has none.
bool MakeFifo(const std::filesystem::path& path);
