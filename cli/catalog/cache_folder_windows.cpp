// SPDX-License-Identifier: MIT
#include <windows.h>

#include "cli/catalog/catalog_cache.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

std::filesystem::path UserCacheFolder() {
  wchar_t folder[MAX_PATH + 1];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", folder, MAX_PATH + 1);
  // On success the length leaves out the closing null. For a value that does not fit, it is the
  // size needed, which is more than MAX_PATH.
  if (length == 0 || length > MAX_PATH) {
    throw CliError(kExitFailure, "no cache folder: LOCALAPPDATA is not set");
  }
  return std::filesystem::path(std::wstring(folder, length)) / L"Brelmox Updater" / L"cache";
}

}  // namespace brelmox::cli
