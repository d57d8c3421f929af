// SPDX-License-Identifier: MIT
#pragma once
// What a run of the tool talks to: its streams, whether they are terminals, and the interrupt
// flag that Ctrl-C raises. The real program fills it from the process; tests from strings.

#include <cstddef>
#include <iosfwd>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

struct CliIo {
  std::ostream& out;
  std::ostream& err;
  bool inIsTerminal = false;
  bool outIsTerminal = false;
  // The input, as a descriptor: the answers to the tool's questions are read from it without
  // blocking, so that Ctrl-C and the update go on while the tool waits for them. -1: no input.
  int inFd = -1;
  // Raised by Ctrl-C while an update runs (the update installs the signal handler for its own
  // life); the update loop looks at it on every tick. Null: never raised.
  InterruptFlag* interrupt = nullptr;
  // Whether the terminal output honours the escape sequences that redraw lines (a Windows console
  // may not): without them the progress line is redrawn with spaces, and a table of several
  // devices is printed as plain lines.
  bool outHonoursVt = true;
  // The terminal's width in columns, asked each time a line is drawn, so that it follows every
  // resize. Null, or 0 from it: 80.
  int (*columns)() = nullptr;
};

// The width that lines drawn on the terminal may fill: one column short of its width, so that
// the cursor never has to wrap.
inline std::size_t DrawableColumns(const CliIo& io) {
  const int columns = io.columns != nullptr ? io.columns() : 0;
  return static_cast<std::size_t>(columns > 1 ? columns - 1 : 79);
}

}  // namespace brelmox::cli
