// brelmox: the command-line updater.

#include <iostream>

#include "cli/brelmox_cli.h"
#include "cli/console.h"
#include "platform_choice/platform_session.h"

int main(int argc, char** argv) {
  using namespace brelmox::cli;
  InterruptFlag interrupt;
  const ConsoleStreams console = PrepareConsole();
  CliIo io{.out = std::cout,
           .err = std::cerr,
           .inIsTerminal = console.inIsTerminal,
           .outIsTerminal = console.outIsTerminal,
           .inFd = console.inFd,
           .interrupt = &interrupt};
  return RunBrelmox({argv + 1, argv + argc}, io, brelmox::MakePlatformSession);
}
