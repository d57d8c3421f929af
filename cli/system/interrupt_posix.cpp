// SPDX-License-Identifier: MIT
#include <csignal>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

namespace {

InterruptFlag* gFlag = nullptr;
struct sigaction gPreviousInterrupt {};
struct sigaction gPreviousPipe {};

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
  sigaction(SIGINT, &action, &gPreviousInterrupt);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &gPreviousPipe);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  sigaction(SIGPIPE, &gPreviousPipe, nullptr);
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  gFlag = nullptr;
}

}  // namespace brelmox::cli
