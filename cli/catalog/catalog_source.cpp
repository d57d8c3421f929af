// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_source.h"

#include <algorithm>
#include <ostream>

#include "cli/catalog/catalog_address.h"
#include "cli/catalog/download.h"
#include "cli/files/input_file.h"
#include "cli/files/whole_file.h"
#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"
#include "image/file_name.h"
#include "res/maker_keys.h"

namespace brelmox::cli {

namespace {

// Obtains the list of firmware and its images, and turns download failures into CliError with a
// fitting exit code. RequestFor settles the address, keys and limits once; ObtainCatalog and
// ObtainImage then work from that request and the cache. Whatever comes from the server or the
// cache passes BelieveCatalog or BelieveImage before it is returned, and downloads are kept only
// after that. An unavailable server leads to the kept catalog, while a kept image is tried before
// the server is asked at all.
bool ServerUnavailable(DownloadError::Kind kind) {
  return kind == DownloadError::Kind::kNoAnswer || kind == DownloadError::Kind::kTooSlow ||
         kind == DownloadError::Kind::kStatus;
}

// what states the consequence for the user, such as "nothing was kept". An interruption has its
// own exit code, so scripts can tell it from a failure.
[[noreturn]] void ThrowDownloadFailure(const DownloadError& error, const std::string& what) {
  if (error.kind() == DownloadError::Kind::kInterrupted) {
    throw CliError(kExitInterrupted, "interrupted: " + what);
  }
  throw CliError(kExitFailure, std::string(error.what()) + ": " + what);
}

DownloadLimits Limits(const CatalogRequest& request, std::size_t maxBytes) {
  return {.maxBytes = maxBytes, .timeout = request.timeout, .caFile = request.caFile};
}

// The kept bytes are judged afresh, signature and serial included, so a file altered on disk or
// kept under another key is refused. Nothing is written, so the age goes on counting from the last
// real download.
ObtainedCatalog FromCache(const CatalogRequest& request, const CatalogCache& cache,
                          const DownloadError& error) {
  std::optional<KeptCatalog> kept = cache.Catalog(request.url);
  if (!kept) {
    throw CliError(kExitNotFetched, std::string(error.what()) +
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

CatalogRequest RequestFor(const CatalogSourceOptions& options, CliIo& io) {
  const std::string url = options.url.value_or(std::string(maker::kCatalogUrl));
  // The address is checked before any key or certificate file is read, so a bad one is reported
  // first.
  RequireCatalogUrl(url);
  CatalogRequest request{.url = url,
                         .keys = options.trustKey ? KeyFromFile(*options.trustKey) : MakerKeys(),
                         .timeout = std::chrono::seconds(options.timeoutSeconds),
                         .interrupt = io.interrupt,
                         .caFile = {}};
  if (options.caFile) {
    if (const Unreadable why = WhyUnreadable(*options.caFile); why.code) {
      throw CliError(kExitUsage, *why.code, "--ca-file: " + *options.caFile + ": " + why.text);
    }
    const std::optional<std::vector<std::uint8_t>> pem =
        ReadWholeFile(PathOfFileName(*options.caFile), kMaxCaFileBytes);
    constexpr std::string_view kCertificate = "-----BEGIN CERTIFICATE-----";
    // Looks for the PEM marker so that a file of another kind, or an empty one, is a usage error
    // here and does not surface later as a failed connection.
    if (!pem || std::search(pem->begin(), pem->end(), kCertificate.begin(), kCertificate.end()) ==
                    pem->end()) {
      throw CliError(kExitUsage, error_code::kBadValue,
                     "--ca-file: " + *options.caFile + " holds no certificate (PEM)");
    }
    request.caFile = PathOfFileName(*options.caFile).string();
  }
  // Said last, when nothing can be refused any more, so the warning appears only for a request
  // that is really returned.
  if (options.trustKey) {
    io.err << "brelmox: believing the list of firmware signed by the key in "
           << TerminalText(*options.trustKey)
           << " instead of the maker's: what it offers is not necessarily the maker's\n";
  }
  return request;
}

ObtainedCatalog ObtainCatalog(const CatalogRequest& request, const CatalogCache& cache) {
  std::vector<std::uint8_t> catalog;
  std::vector<std::uint8_t> signature;
  // Both downloads share one try, so a signature that cannot be fetched also leads to the kept
  // pair; a new catalog is never matched with an old signature. The signature of "catalog.json" is
  // sought at "catalog.json.sig".
  try {
    catalog = Download(request.url, Limits(request, kMaxCatalogBytes), request.interrupt);
    signature =
        Download(request.url + ".sig", Limits(request, kMaxSignatureBytes), request.interrupt);
  } catch (const DownloadError& error) {
    if (ServerUnavailable(error.kind())) return FromCache(request, cache, error);
    if (error.kind() == DownloadError::Kind::kTooLarge) {
      throw CliError(kExitFailure, "the list of firmware at " + request.url +
                                       " is larger than 1 MiB: refused, nothing was downloaded");
    }
    ThrowDownloadFailure(error, "nothing was downloaded");
  }
  ObtainedCatalog obtained;
  // Throws for a catalog that is refused, before the cache is touched.
  obtained.catalog = BelieveCatalog(catalog, signature, request.keys, cache);
  // Kept before the serial is raised. Stopping between the two leaves a newer catalog with a lower
  // mark, which still passes; the other order could leave a kept catalog that is below the mark
  // and refused offline.
  cache.KeepCatalog(request.url, catalog, signature);
  cache.RaiseSerial(request.keys.realm, obtained.catalog.serial);
  return obtained;
}

ObtainedImage ObtainImage(const CatalogRequest& request, const CatalogEntry& entry,
                          const CatalogCache& cache) {
  // Bounds the size the catalog claims before it is narrowed to size_t and serves as the
  // download's limit.
  if (entry.size > LargestImage()) {
    throw CliError(kExitImageRefused, "the image " + entry.file + " is larger (" +
                                          std::to_string(entry.size) +
                                          " bytes) than the updater writes: refused");
  }
  // A kept image is checked again on every use. When it fails, the CliError is swallowed and the
  // download below replaces the file.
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
    // One byte over the entry's size shows a larger file for what it is.
    bytes = Download(ImageUrl(request.url, entry),
                     Limits(request, static_cast<std::size_t>(entry.size) + 1), request.interrupt);
  } catch (const DownloadError& error) {
    if (error.kind() == DownloadError::Kind::kTooLarge) {
      throw CliError(kExitImageRefused,
                     "the image " + entry.file +
                         " is not the one the maker's list of firmware names (larger than its " +
                         std::to_string(entry.size) + " bytes): refused, nothing was kept");
    }
    // No fallback remains at this point: the cache held no copy, or one that did not match.
    if (ServerUnavailable(error.kind())) {
      throw CliError(kExitNotFetched, std::string(error.what()) + ", and the image " + entry.file +
                                          " is not kept on this computer");
    }
    ThrowDownloadFailure(error, "nothing was kept");
  }
  // Must come before KeepImage, since the cache files the bytes under the entry's SHA-256 and not
  // under one computed from them.
  BelieveImage(bytes, entry);
  cache.KeepImage(entry.sha256, bytes);
  return {cache.ImagePath(entry.sha256), true};
}

std::string KeptCatalogText(const ObtainedCatalog& obtained) {
  return obtained.offlineReason + ": using the list of firmware kept on this computer, fetched " +
         AgeText(obtained.age) + " ago";
}

// Hours run up to 47, so "1 day" never appears: 2879 minutes give "47 hours" and 2880 give "2
// days". A negative age, as after the clock was set back, reads as "less than a minute".
std::string AgeText(std::chrono::system_clock::duration age) {
  using namespace std::chrono;
  // The cast cuts off the remainder, so 119 seconds count as 1 minute.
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
