// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>

#include "tests/cli/typed_input.h"

// The text goes into the pipe before anyone reads, so it must fit in the 65536 bytes asked for.
// Binary mode keeps "\n" from becoming "\r\n" on the way. Closing the write end is what ends the
// input for the reader.
int TypedInput(const std::string& text) {
  int ends[2];
  if (_pipe(ends, 65536, _O_BINARY) != 0) return -1;
  const bool written = _write(ends[1], text.data(), static_cast<unsigned>(text.size())) ==
                       static_cast<int>(text.size());
  _close(ends[1]);
  if (!written) {
    _close(ends[0]);
    return -1;
  }
  return ends[0];
}

TypingPipe OpenTypingPipe() {
  int ends[2];
  if (_pipe(ends, 65536, _O_BINARY) != 0) return {};
  return {.read = ends[0], .write = ends[1]};
}

bool TypingPipe::Type(const std::string& text) const {
  return write >= 0 && _write(write, text.data(), static_cast<unsigned>(text.size())) ==
                           static_cast<int>(text.size());
}

void TypingPipe::Close() {
  if (write >= 0) _close(write);
  write = -1;
}
