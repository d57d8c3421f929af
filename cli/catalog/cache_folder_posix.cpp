// SPDX-License-Identifier: MIT
#include <cstdlib>

#include "cli/catalog/catalog_cache.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

std::filesystem::path UserCacheFolder() {
  // An XDG folder must be absolute to count.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::filesystem::path(xdg) / "brelmox";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    return std::filesystem::path(home) / ".cache" / "brelmox";
  }
  throw CliError(kExitFailure, "no cache folder: neither XDG_CACHE_HOME nor HOME is set");
}

}  // namespace brelmox::cli
