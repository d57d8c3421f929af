// SPDX-License-Identifier: MIT
#pragma once
// Runs the real program as a user would, with no input, and gathers what it prints. One file per
// system: program_runner_posix.cpp, program_runner_windows.cpp.

#include <chrono>
#include <string>
#include <vector>

struct ProgramOutcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
  bool hung = false;   // still running after the wait given up on; then killed
};

// A program that has not ended after this long is taken to hang: far beyond any run the tests
// make, it only decides when to give up.
inline constexpr std::chrono::seconds kProgramGivenUpAfter{120};

ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments);

// Makes a FIFO at `path`; false where the system has none.
bool MakeFifo(const std::string& path);

// A device that takes every write, as a path: /dev/full, NUL.
std::string DevicePath();
