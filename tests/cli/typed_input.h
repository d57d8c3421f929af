// SPDX-License-Identifier: MIT
#pragma once
// What a test user types: the read end of a pipe that holds `text` and then ends, as a
// descriptor for CliIo::inFd. One file per system: typed_input_posix.cpp, typed_input_windows.cpp.

#include <string>

// -1 when no pipe could be made.
int TypedInput(const std::string& text);

// A pipe that the test types into while the tool runs, as a scanner types a label: the tool
// reads `read`; Type writes to `write`, which the test closes at the end.
struct TypingPipe {
  int read = -1;
  int write = -1;
  bool Type(const std::string& text) const;
  void Close();
};
// Both ends -1 when no pipe could be made.
TypingPipe OpenTypingPipe();
