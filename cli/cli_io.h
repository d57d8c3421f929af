#pragma once
// What a run of the tool talks to: its streams, whether they are terminals, and the interrupt
// flag that Ctrl-C raises. The real program fills it from the process; tests from strings.

#include <iosfwd>

#include "cli/interrupt.h"

namespace brelmox::cli {

struct CliIo {
  std::istream& in;
  std::ostream& out;
  std::ostream& err;
  bool inIsTerminal = false;
  bool outIsTerminal = false;
  // The input as a descriptor, read without blocking for the answer to the Ctrl-C question
  // while an update goes on; -1 when there is none.
  int inFd = -1;
  // Raised by Ctrl-C; the update loop looks at it on every tick. Null: never raised.
  InterruptFlag* interrupt = nullptr;
};

}  // namespace brelmox::cli
