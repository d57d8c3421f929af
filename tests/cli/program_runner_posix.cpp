// SPDX-License-Identifier: MIT
#include <sys/wait.h>

#include <cstdio>

#include "tests/cli/program_runner.h"

// Runs the program through the shell with popen, its input empty and both output streams in one
// pipe, and reads to the end before pclose collects the status; if popen fails, the exit code
// stays -1.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // Single quotes keep every argument whole; the tests' arguments hold none themselves.
  std::string command = "'" + program + "'";
  for (const std::string& argument : arguments) command += " '" + argument + "'";
  command += " </dev/null 2>&1";
  ProgramOutcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    outcome.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  // pclose returns a wait status that must be unpacked; an ending by signal counts as -1.
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}
