// SPDX-License-Identifier: MIT
#pragma once
// `brelmox catalog`: the maker's signed list of firmware, shown and fetched
// (cmd_catalog.cpp), and made and signed by the maker (cmd_catalog_make.cpp).

#include <cstdint>
#include <optional>
#include <string>

#include "cli/system/cli_io.h"
#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

struct CatalogOptions {
  std::optional<std::string> url;       // --catalog URL; unset: the maker's
  std::optional<std::string> trustKey;  // --trust-key FILE
  std::optional<std::string> fetch;     // --fetch MODEL
  int timeoutSeconds = 20;              // --timeout SECONDS
  bool json = false;
};
int RunCatalog(const CatalogOptions& options, CliIo& io, HidPlatform& platform);

struct CatalogMakeOptions {
  std::string folder;
  std::string key;                      // the maker's private key file (PEM)
  std::optional<std::uint64_t> serial;  // unset: one above the folder's catalog, else 1
};
int RunCatalogMake(const CatalogMakeOptions& options, CliIo& io);

}  // namespace brelmox::cli
