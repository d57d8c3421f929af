// SPDX-License-Identifier: MIT
#pragma once
// What the process holds now: its threads, and its open descriptors or handles. One file per
// system: process_counts_linux.cpp (/proc), process_counts_windows.cpp.

#include <cstddef>

std::size_t ProcessThreadCount();
std::size_t ProcessHandleCount();
