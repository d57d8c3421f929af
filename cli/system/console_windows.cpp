// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "cli/system/console.h"

namespace brelmox::cli {

ConsoleStreams PrepareConsole() {
  // The tool writes UTF-8 and plain '\n' line ends, as on every system: the console is told the
  // code page, and the C library must not turn '\n' into "\r\n" in files and pipes.
  SetConsoleOutputCP(CP_UTF8);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  const bool inIsConsole = GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != FALSE;
  // The progress bar redraws its line with escape sequences, which a console understands once
  // asked to; a console that cannot be asked redraws it with spaces.
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  const bool outIsConsole = GetConsoleMode(out, &mode) != FALSE;
  const bool honoursVt =
      outIsConsole && SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
  return {.inIsTerminal = inIsConsole,
          .outIsTerminal = outIsConsole,
          .outHonoursVt = honoursVt,
          .inFd = _fileno(stdin)};
}

int TerminalColumns() {
  // The window onto the screen buffer, which follows every resize.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info) == FALSE) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace brelmox::cli
