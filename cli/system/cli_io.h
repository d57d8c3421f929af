// SPDX-License-Identifier: MIT
#pragma once
// What a run of the tool talks to: its streams, whether they are terminals, and the interrupt
// flag that Ctrl-C raises. The real program fills it from the process; tests from strings.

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
};

}  // namespace brelmox::cli
