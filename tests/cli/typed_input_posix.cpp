// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "tests/cli/typed_input.h"

// Writes all of the text before the caller can read any, so the text must fit in the pipe's buffer
// or write blocks for good. Closing the write end gives the reader an end of file after the text.
int TypedInput(const std::string& text) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const bool written =
      write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(ends[1]);
  if (!written) {
    close(ends[0]);
    return -1;
  }
  return ends[0];
}

TypingPipe OpenTypingPipe() {
  int ends[2];
  if (pipe(ends) != 0) return {};
  return {.read = ends[0], .write = ends[1]};
}

bool TypingPipe::Type(const std::string& text) const {
  return write >= 0 &&
         ::write(write, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void TypingPipe::Close() {
  if (write >= 0) close(write);
  write = -1;
}
