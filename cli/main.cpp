// brelmox: the command-line updater.

#include <unistd.h>

#include <iostream>

#include "cli/brelmox_cli.h"
#include "platform_choice/platform_session.h"

int main(int argc, char** argv) {
  using namespace brelmox::cli;
  InterruptFlag interrupt;
  CliIo io{.out = std::cout,
           .err = std::cerr,
           .inIsTerminal = isatty(STDIN_FILENO) == 1,
           .outIsTerminal = isatty(STDOUT_FILENO) == 1,
           .inFd = STDIN_FILENO,
           .interrupt = &interrupt};
  return RunBrelmox({argv + 1, argv + argc}, io, brelmox::MakePlatformSession);
}
