// SPDX-License-Identifier: MIT
#include <sys/ioctl.h>
#include <unistd.h>

#include "cli/system/console.h"

namespace brelmox::cli {

ConsoleStreams PrepareConsole() {
  return {.inIsTerminal = isatty(STDIN_FILENO) == 1,
          .outIsTerminal = isatty(STDOUT_FILENO) == 1,
          .outHonoursVt = true,
          .inFd = STDIN_FILENO};
}

int TerminalColumns() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace brelmox::cli
