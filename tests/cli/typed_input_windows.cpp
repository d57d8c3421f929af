// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>

#include "tests/cli/typed_input.h"

int TypedInput(const std::string& text) {
  int ends[2];
  // Binary mode keeps a line feed one byte; the text has to fit the 65536-byte buffer, as nobody
  // reads during the write.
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
