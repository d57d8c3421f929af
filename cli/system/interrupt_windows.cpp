// SPDX-License-Identifier: MIT
#include <windows.h>

#include <atomic>

#include "cli/system/interrupt.h"

namespace brelmox::cli {

namespace {

InterruptFlag* gFlag = nullptr;
// Set once the run is over: the handler of a closing console may then return.
std::atomic<bool> gRunOver{false};

// The system ends the process soon after the handler of a close, log-off or shutdown event
// returns (at the latest some seconds after the event): the handler waits here, within that
// time, for the run to stop its units, record them and print its summary.
constexpr DWORD kCloseWaitMs = 4500;
constexpr DWORD kCloseStepMs = 50;

// Runs on a thread the system starts for the event. TRUE: handled, the process goes on.
BOOL WINAPI OnConsoleControl(DWORD event) {
  if (gFlag == nullptr) return FALSE;
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
    gFlag->Raise();
    return TRUE;
  }
  if (event != CTRL_CLOSE_EVENT && event != CTRL_LOGOFF_EVENT && event != CTRL_SHUTDOWN_EVENT) {
    return FALSE;
  }
  if (gFlag->RaiseStop()) return FALSE;  // a second one: the system's default, at once
  for (DWORD waited = 0; waited < kCloseWaitMs && !gRunOver.load(); waited += kCloseStepMs) {
    Sleep(kCloseStepMs);
  }
  return TRUE;
}

}  // namespace

ScopedInterruptHandler::ScopedInterruptHandler(InterruptFlag& flag) {
  gFlag = &flag;
  gRunOver.store(false);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

ScopedInterruptHandler::~ScopedInterruptHandler() {
  gRunOver.store(true);
  SetConsoleCtrlHandler(OnConsoleControl, FALSE);
  gFlag = nullptr;
}

}  // namespace brelmox::cli
