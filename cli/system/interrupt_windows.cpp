// SPDX-License-Identifier: MIT
#include <windows.h>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

namespace {

InterruptFlag* gFlag = nullptr;

// Runs on a thread the system starts for the event. TRUE: handled, the process goes on.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (gFlag != nullptr) gFlag->Raise();
  return TRUE;
}

}  // namespace

ScopedInterruptHandler::ScopedInterruptHandler(InterruptFlag& flag) {
  gFlag = &flag;
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  gFlag = nullptr;
}

}  // namespace brelmox::cli
