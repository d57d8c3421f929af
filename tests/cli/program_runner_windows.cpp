// SPDX-License-Identifier: MIT
#include <windows.h>

#include <thread>

#include "tests/cli/program_runner.h"

namespace {

// The tests' texts are UTF-8; the command line goes out as UTF-16, so that the program gets
// every letter whatever this test program's own code page.
std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                          static_cast<int>(wide.size()))));
  return wide;
}

}  // namespace

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // Double quotes keep every argument whole; the tests' arguments hold none themselves.
  std::string commandLine = "\"" + program + "\"";
  for (const std::string& argument : arguments) commandLine += " \"" + argument + "\"";
  std::wstring wideCommandLine = Wide(commandLine);

  ProgramOutcome outcome;
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return outcome;
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nothing = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nothing;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessW(nullptr, wideCommandLine.data(), nullptr, nullptr, TRUE, 0,
                                      nullptr, nullptr, &startup, &process) != FALSE;
  CloseHandle(writeEnd);
  CloseHandle(nothing);
  if (started) {
    // Read on a thread of its own: the pipe ends when the program does, killed or not.
    std::thread reader([&] {
      char buffer[4096];
      DWORD got = 0;
      while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        outcome.output.append(buffer, got);
      }
    });
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(kProgramGivenUpAfter);
    if (WaitForSingleObject(process.hProcess, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
      outcome.hung = true;
      TerminateProcess(process.hProcess, 1);
      WaitForSingleObject(process.hProcess, INFINITE);
    }
    reader.join();
    DWORD code = 0;
    if (GetExitCodeProcess(process.hProcess, &code)) outcome.exitCode = static_cast<int>(code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  CloseHandle(readEnd);
  return outcome;
}

bool MakeFifo(const std::string&) {
  return false;
}

std::string DevicePath() {
  return "NUL";
}
