// SPDX-License-Identifier: MIT
#include <windows.h>

#include "tests/cli/program_runner.h"

// Starts the program with CreateProcessA, its input from NUL and both output streams in one pipe,
// then reads that pipe to its end and fetches the exit code. If the pipe or the process cannot be
// created, the exit code stays -1.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // Double quotes keep every argument whole; the tests' arguments hold none themselves.
  std::string commandLine = "\"" + program + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";

  ProgramOutcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return outcome;
  // The pipe was created with both ends inheritable; the child needs only the write end.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process) != FALSE;
  // While this process held a write end, the pipe would never report its end and the ReadFile loop
  // would hang.
  CloseHandle(writeEnd);
  CloseHandle(nothing);
  if (started) {
    char buffer[4096];
    DWORD got = 0;
    // Reading comes before waiting: a child blocked on a full pipe would never exit.
    while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
      outcome.output.append(buffer, got);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) outcome.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return outcome;
}
