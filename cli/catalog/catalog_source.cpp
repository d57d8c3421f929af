// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_source.h"

#include "cli/catalog/catalog_address.h"
#include "cli/catalog/download.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace {

bool ServerUnavailable(DownloadError::Kind kind) {
  return kind == DownloadError::Kind::kNoAnswer || kind == DownloadError::Kind::kTooSlow ||
         kind == DownloadError::Kind::kStatus;
}

[[noreturn]] void ThrowDownloadFailure(const DownloadError& error, const std::string& what) {
  if (error.kind() == DownloadError::Kind::kInterrupted) {
    throw CliError(kExitInterrupted, "interrupted: " + what);
  }
  throw CliError(kExitFailure, std::string(error.what()) + ": " + what);
}

ObtainedCatalog FromCache(const CatalogRequest& request, const CatalogCache& cache,
                          const DownloadError& error) {
  std::optional<KeptCatalog> kept = cache.Catalog(request.url);
  if (!kept) {
    throw CliError(kExitFailure, std::string(error.what()) +
                                     ", and no list of firmware from there is kept on this "
                                     "computer");
  }
  ObtainedCatalog obtained{
      .catalog = BelieveCatalog(kept->catalog, kept->signature, request.keys, cache),
      .fromCache = true,
      .offlineReason = error.what(),
      .age = kept->age};
  return obtained;
}

}  // namespace

ObtainedCatalog ObtainCatalog(const CatalogRequest& request, const CatalogCache& cache) {
  std::vector<std::uint8_t> catalog;
  std::vector<std::uint8_t> signature;
  try {
    catalog = Download(request.url, {.maxBytes = kMaxCatalogBytes, .timeout = request.timeout},
                       request.interrupt);
    signature =
        Download(request.url + ".sig", {.maxBytes = kMaxSignatureBytes, .timeout = request.timeout},
                 request.interrupt);
  } catch (const DownloadError& error) {
    if (ServerUnavailable(error.kind())) return FromCache(request, cache, error);
    if (error.kind() == DownloadError::Kind::kTooLarge) {
      throw CliError(kExitFailure, "the list of firmware at " + request.url +
                                       " is larger than 1 MiB: refused, nothing was downloaded");
    }
    ThrowDownloadFailure(error, "nothing was downloaded");
  }
  ObtainedCatalog obtained;
  obtained.catalog = BelieveCatalog(catalog, signature, request.keys, cache);
  cache.KeepCatalog(request.url, catalog, signature);
  cache.RaiseSerial(request.keys.realm, obtained.catalog.serial);
  return obtained;
}

ObtainedImage ObtainImage(const CatalogRequest& request, const CatalogEntry& entry,
                          const CatalogCache& cache) {
  if (entry.size > LargestImage()) {
    throw CliError(kExitImageRefused, "the image " + entry.file + " is larger (" +
                                          std::to_string(entry.size) +
                                          " bytes) than the updater writes: refused");
  }
  if (std::optional<std::vector<std::uint8_t>> kept = cache.Image(entry.sha256)) {
    try {
      BelieveImage(*kept, entry);
      return {cache.ImagePath(entry.sha256), false};
    } catch (const CliError&) {
      // A kept file that no longer matches (a disk fault, a hand's edit) is fetched afresh.
    }
  }
  std::vector<std::uint8_t> bytes;
  try {
    bytes =
        Download(ImageUrl(request.url, entry),
                 // One byte over the entry's size shows a larger file for what it is.
                 {.maxBytes = static_cast<std::size_t>(entry.size) + 1, .timeout = request.timeout},
                 request.interrupt);
  } catch (const DownloadError& error) {
    if (error.kind() == DownloadError::Kind::kTooLarge) {
      throw CliError(kExitImageRefused,
                     "the image " + entry.file +
                         " is not the one the maker's list of firmware names (larger than its " +
                         std::to_string(entry.size) + " bytes): refused, nothing was kept");
    }
    ThrowDownloadFailure(error, "nothing was kept");
  }
  BelieveImage(bytes, entry);
  cache.KeepImage(entry.sha256, bytes);
  return {cache.ImagePath(entry.sha256), true};
}

std::string AgeText(std::chrono::system_clock::duration age) {
  using namespace std::chrono;
  const auto minutes = duration_cast<std::chrono::minutes>(age).count();
  const auto plural = [](long long n, const char* unit) {
    return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
  };
  if (minutes < 1) return "less than a minute";
  if (minutes < 60) return plural(minutes, "minute");
  if (minutes < 48 * 60) return plural(minutes / 60, "hour");
  return plural(minutes / (24 * 60), "day");
}

}  // namespace brelmox::cli
