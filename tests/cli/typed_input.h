// SPDX-License-Identifier: MIT
#pragma once
// What a test user types: the read end of a pipe that holds `text` and then ends, as a
// descriptor for CliIo::inFd. One file per system: typed_input_posix.cpp, typed_input_windows.cpp.

#include <string>

// -1 when no pipe could be made.
int TypedInput(const std::string& text);
