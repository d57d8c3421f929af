// SPDX-License-Identifier: MIT
#pragma once
// The catalog and its images as the tool obtains them: downloaded, believed (catalog_trust.h)
// and kept; when the server does not answer, the catalog kept from the last time, with its age.

#include <chrono>
#include <filesystem>
#include <string>

#include "cli/catalog/catalog_cache.h"
#include "cli/catalog/catalog_format.h"
#include "cli/catalog/catalog_trust.h"
#include "cli/system/interrupt.h"

namespace brelmox::cli {

struct CatalogRequest {
  std::string url;
  TrustedKeys keys;
  std::chrono::seconds timeout{20};
  InterruptFlag* interrupt = nullptr;
};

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

// "5 minutes", "3 hours", "2 days": how long ago, in the largest whole unit.
std::string AgeText(std::chrono::system_clock::duration age);

}  // namespace brelmox::cli
