// SPDX-License-Identifier: MIT
#pragma once
// The catalog and its images as the tool obtains them: downloaded, believed (catalog_trust.h)
// and kept; when the server does not answer, the catalog kept from the last time, with its age.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "cli/catalog/catalog_cache.h"
#include "cli/catalog/catalog_format.h"
#include "cli/catalog/catalog_trust.h"
#include "cli/system/cli_io.h"
#include "cli/system/interrupt.h"

namespace brelmox::cli {

// Where the list comes from and whom to believe, as the command line gives it (`catalog`,
// `update --latest`, `station --latest`).
struct CatalogSourceOptions {
  std::optional<std::string> url;       // --catalog URL; unset: the maker's
  std::optional<std::string> trustKey;  // --trust-key FILE
  std::optional<std::string> caFile;    // --ca-file FILE
  int timeoutSeconds = 20;              // --timeout SECONDS
};

// A certificate authority's PEM file is a few KiB.
inline constexpr std::uintmax_t kMaxCaFileBytes = 256 * 1024;

struct CatalogRequest {
  std::string url;
  TrustedKeys keys;
  std::chrono::seconds timeout{20};
  InterruptFlag* interrupt = nullptr;
  std::string caFile;  // empty: the system's certificate authorities
};

// The request for these options: the address checked, the keys and the certificate authority
// read. Tells `io.err` when a key file is believed instead of the maker's keys. Throws CliError.
CatalogRequest RequestFor(const CatalogSourceOptions& options, CliIo& io);

struct ObtainedCatalog {
  Catalog catalog;
  bool fromCache = false;
  std::string offlineReason;                  // fromCache: why the server's was not used
  std::chrono::system_clock::duration age{};  // fromCache: since it was fetched
};

// Throws CliError: nothing believed, and nothing from a refused catalog kept.
ObtainedCatalog ObtainCatalog(const CatalogRequest& request, const CatalogCache& cache);

struct ObtainedImage {
  std::filesystem::path path;  // in the cache, under its SHA-256
  bool downloaded = false;     // false: it was kept already
};
ObtainedImage ObtainImage(const CatalogRequest& request, const CatalogEntry& entry,
                          const CatalogCache& cache);

// What is said of a catalog taken from the cache: why, and how old it is.
std::string KeptCatalogText(const ObtainedCatalog& obtained);

// "5 minutes", "3 hours", "2 days": how long ago, in the largest whole unit.
std::string AgeText(std::chrono::system_clock::duration age);

}  // namespace brelmox::cli
