// brelmox: the command-line updater.

#include <unistd.h>

#include <iostream>

#include "cli/brelmox_cli.h"

namespace {

// The simulated bus with the devices --simulate names, or the system's platform.
std::unique_ptr<brelmox::PlatformSession> MakeToolPlatform(
    const std::vector<brelmox::SimulatedDevice>& simulate) {
  if (simulate.empty()) return brelmox::MakePlatformSession(std::nullopt);
  return brelmox::MakeSimulatedSession(simulate);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brelmox::cli;
  InterruptFlag interrupt;
  CliIo io{.out = std::cout,
           .err = std::cerr,
           .inIsTerminal = isatty(STDIN_FILENO) == 1,
           .outIsTerminal = isatty(STDOUT_FILENO) == 1,
           .inFd = STDIN_FILENO,
           .interrupt = &interrupt};
  return RunBrelmox({argv + 1, argv + argc}, io, MakeToolPlatform);
}
