// SPDX-License-Identifier: MIT
// brelmox: the command-line updater.

#include <iostream>

#include "cli/commands/brelmox_cli.h"
#include "cli/system/console.h"
#include "platform_choice/platform_session.h"

namespace {

// The simulated bus with the devices --simulate names, or the system's platform.
std::unique_ptr<brelmox::PlatformSession> MakeToolPlatform(
    const std::vector<brelmox::SimulatedDevice>& simulate) {
  // No simulated devices named means real ones: nullopt asks for the system's platform.
  if (simulate.empty()) return brelmox::MakePlatformSession(std::nullopt);
  return brelmox::MakeSimulatedSession(simulate);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace brelmox::cli;
  // Declared before io, which keeps only a pointer to it, so the flag outlives its user.
  InterruptFlag interrupt;
  const ConsoleStreams console = PrepareConsole();
  CliIo io{.out = std::cout,
           .err = std::cerr,
           .inIsTerminal = console.inIsTerminal,
           .outIsTerminal = console.outIsTerminal,
           .inFd = console.inFd,
           .interrupt = &interrupt,
           .outHonoursVt = console.outHonoursVt,
           .columns = TerminalColumns};
  // The arguments go in without the program name, and the platform as a function, so none is made
  // before RunBrelmox asks for it.
  return RunBrelmox({argv + 1, argv + argc}, io, MakeToolPlatform);
}
