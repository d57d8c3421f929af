// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/cli/program_runner.h"

// Runs a program in a child process with empty input and both output streams on one pipe,
// gathering text until end of file or the deadline. The child is reaped after that, so the exit
// code is its own, or -1 where a signal ended it. Two small helpers give the tests a FIFO and a
// device path.
ProgramOutcome RunProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  ProgramOutcome outcome;
  int output[2];
  if (pipe2(output, O_CLOEXEC) != 0) return outcome;
  const pid_t child = fork();
  if (child == 0) {
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    dup2(nothing, STDIN_FILENO);
    // The copies made by dup2 do not carry O_CLOEXEC, so they outlive execv while the pipe's
    // original ends close.
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  // The read below reports end of file only once every write end is closed, this process's copy
  // included.
  close(output[1]);
  const auto giveUp = std::chrono::steady_clock::now() + kProgramGivenUpAfter;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        giveUp - std::chrono::steady_clock::now());
    pollfd readable{output[0], POLLIN, 0};
    // The deadline is fixed, so the wait shrinks with each pass and steady output cannot extend
    // it.
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) == 0) {
      outcome.hung = true;
      kill(child, SIGKILL);
      break;
    }
    char buffer[4096];
    const ssize_t got = read(output[0], buffer, sizeof buffer);
    if (got <= 0) break;
    outcome.output.append(buffer, static_cast<std::size_t>(got));
  }
  close(output[0]);
  int status = 0;
  waitpid(child, &status, 0);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

bool MakeFifo(const std::string& path) {
  return mkfifo(path.c_str(), 0600) == 0;
}

std::string DevicePath() {
  return "/dev/full";
}
