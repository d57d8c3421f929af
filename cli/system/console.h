// SPDX-License-Identifier: MIT
#pragma once
// The process's standard streams, made ready for the tool: whether input and output are
// terminals (a terminal gets the progress bar and the questions), and the input to read answers
// from. One file per system: console_posix.cpp, console_windows.cpp.

namespace brelmox::cli {

struct ConsoleStreams {
  bool inIsTerminal = false;
  bool outIsTerminal = false;  // a terminal that redraws a line in place
  bool outHonoursVt = true;    // ... with escape sequences; else with spaces
  int inFd = -1;
};

ConsoleStreams PrepareConsole();

// The width of the terminal that standard output shows on, now; 0 when it is none.
int TerminalColumns();

}  // namespace brelmox::cli
