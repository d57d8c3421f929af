// SPDX-License-Identifier: MIT
#include <windows.h>
// windows.h first: the tool-help header relies on its types.
#include <tlhelp32.h>

#include "tests/hid/process_counts.h"

// Counts the process's threads from a snapshot of the system and its handles with one call.
std::size_t ProcessThreadCount() {
  std::size_t count = 0;
  // The process id does not narrow a thread snapshot, hence the owner check below.
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  THREADENTRY32 entry{};
  // Thread32First fails unless dwSize is set.
  entry.dwSize = sizeof(entry);
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  }
  CloseHandle(snapshot);
  return count;
}

std::size_t ProcessHandleCount() {
  DWORD count = 0;
  GetProcessHandleCount(GetCurrentProcess(), &count);
  return count;
}
