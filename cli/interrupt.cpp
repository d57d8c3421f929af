/*
 * Routes SIGINT to an InterruptFlag while a ScopedInterruptHandler lives: the constructor
 * publishes the flag before installing the handler, and the destructor restores the earlier action
 * before clearing the flag.
 */
#include "cli/interrupt.h"

#include <csignal>

namespace brelmox::cli {

namespace {

InterruptFlag* gFlag = nullptr;
struct sigaction gPrevious {};

extern "C" void OnInterruptSignal(int) {
  if (gFlag != nullptr) gFlag->Raise();
}

}  // namespace

ScopedInterruptHandler::ScopedInterruptHandler(InterruptFlag& flag) {
  gFlag = &flag;
  struct sigaction action {};
  action.sa_handler = OnInterruptSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &gPrevious);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  sigaction(SIGINT, &gPrevious, nullptr);
  gFlag = nullptr;
}

}  // namespace brelmox::cli
