// SPDX-License-Identifier: MIT
#include <csignal>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

namespace {

InterruptFlag* gFlag = nullptr;
struct sigaction gPreviousInterrupt {};
struct sigaction gPreviousTerminate {};
struct sigaction gPreviousHangUp {};
struct sigaction gPreviousPipe {};

extern "C" void OnInterruptSignal(int) {
  if (gFlag != nullptr) gFlag->Raise();
}

// The first stop signal stops the run as a confirmed Ctrl-C does; the second ends the process
// at once, as the signal would have without this handler.
extern "C" void OnStopSignal(int signal) {
  if (gFlag != nullptr && !gFlag->RaiseStop()) return;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Route(int signal, void (*handler)(int), struct sigaction* previous) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, previous);
}

}  // namespace

ScopedInterruptHandler::ScopedInterruptHandler(InterruptFlag& flag) {
  gFlag = &flag;
  Route(SIGINT, OnInterruptSignal, &gPreviousInterrupt);
  Route(SIGTERM, OnStopSignal, &gPreviousTerminate);
  Route(SIGHUP, OnStopSignal, &gPreviousHangUp);
  Route(SIGPIPE, SIG_IGN, &gPreviousPipe);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  sigaction(SIGPIPE, &gPreviousPipe, nullptr);
  sigaction(SIGHUP, &gPreviousHangUp, nullptr);
  sigaction(SIGTERM, &gPreviousTerminate, nullptr);
  sigaction(SIGINT, &gPreviousInterrupt, nullptr);
  gFlag = nullptr;
}

}  // namespace brelmox::cli
