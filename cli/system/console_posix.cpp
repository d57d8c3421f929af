// SPDX-License-Identifier: MIT
#include <unistd.h>

#include "cli/system/console.h"

namespace brelmox::cli {

ConsoleStreams PrepareConsole() {
  return {.inIsTerminal = isatty(STDIN_FILENO) == 1,
          .outIsTerminal = isatty(STDOUT_FILENO) == 1,
          .inFd = STDIN_FILENO};
}

}  // namespace brelmox::cli
