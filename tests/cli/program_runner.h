// SPDX-License-Identifier: MIT
#pragma once
// Runs the real program as a user would, with no input, and gathers what it prints. One file per
// system: program_runner_posix.cpp, program_runner_windows.cpp.

#include <string>
#include <vector>

struct ProgramOutcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments);
