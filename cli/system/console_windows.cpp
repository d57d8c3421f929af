// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <windows.h>

#include "cli/system/console.h"

namespace brelmox::cli {

namespace {

// Whether the console acts on an escape sequence rather than printing it: some take the mode and
// still print the sequence (Wine's). Erasing to the end of the line moves no cursor where it is
// honoured; where it is printed, the cursor moves and what it printed is blanked again.
bool EraseHonoured(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO before{};
  CONSOLE_SCREEN_BUFFER_INFO after{};
  if (GetConsoleScreenBufferInfo(out, &before) == FALSE) return false;
  DWORD written = 0;
  WriteConsoleA(out, "\x1b[K", 3, &written, nullptr);
  if (GetConsoleScreenBufferInfo(out, &after) == FALSE) return false;
  if (after.dwCursorPosition.X == before.dwCursorPosition.X &&
      after.dwCursorPosition.Y == before.dwCursorPosition.Y) {
    return true;
  }
  SetConsoleCursorPosition(out, before.dwCursorPosition);
  WriteConsoleA(out, "   ", 3, &written, nullptr);
  SetConsoleCursorPosition(out, before.dwCursorPosition);
  return false;
}

}  // namespace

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
  const bool honoursVt = outIsConsole &&
                         SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE &&
                         EraseHonoured(out);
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
