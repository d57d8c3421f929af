// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_cache.h"

#include <fstream>

#include "cli/catalog/catalog_format.h"
#include "cli/catalog/catalog_trust.h"
#include "cli/files/whole_file.h"
#include "cli/record/sha256.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace {

namespace fs = std::filesystem;

// Borrows the bytes without copying, so the vector must outlive the view.
std::string_view View(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

fs::path CatalogCache::CatalogPath(const std::string& url, const char* suffix) const {
  // One kept catalog per address, named after the address's SHA-256.
  const std::string hash =
      Sha256Hex({reinterpret_cast<const std::uint8_t*>(url.data()), url.size()});
  // The first 16 hex digits, 64 bits of the hash, keep the name short. Catalog and signature share
  // it and differ only in the suffix.
  return root_ / ("catalog-" + hash.substr(0, 16) + suffix);
}

// Only reads: checking the signature and judging the age are left to the caller. If either file or
// the time cannot be read, nothing is returned.
std::optional<KeptCatalog> CatalogCache::Catalog(const std::string& url) const {
  const fs::path path = CatalogPath(url, ".json");
  // No larger than a download may be: the kept copy is outside data as much as the server's.
  std::optional<std::vector<std::uint8_t>> catalog = ReadWholeFile(path, kMaxCatalogBytes);
  std::optional<std::vector<std::uint8_t>> signature =
      ReadWholeFile(CatalogPath(url, ".json.sig"), kMaxSignatureBytes);
  std::error_code error;
  // With an error code passed in, a missing file counts as nothing kept and does not throw.
  const fs::file_time_type written = fs::last_write_time(path, error);
  if (!catalog || !signature || error) return std::nullopt;
  // The file clock may count from another epoch than the system clock, so the age is taken on the
  // file clock and only the difference is converted.
  const auto age = fs::file_time_type::clock::now() - written;
  return KeptCatalog{std::move(*catalog), std::move(*signature),
                     std::chrono::duration_cast<std::chrono::system_clock::duration>(age)};
}

void CatalogCache::KeepCatalog(const std::string& url, const std::vector<std::uint8_t>& catalog,
                               const std::vector<std::uint8_t>& signature) const {
  // The signature first: a catalog is only read back with one beside it.
  WriteWholeFile(CatalogPath(url, ".json.sig"), View(signature));
  WriteWholeFile(CatalogPath(url, ".json"), View(catalog));
}

std::uint64_t CatalogCache::HighestSerial(const std::string& realm) const {
  std::ifstream in(root_ / ("highest-serial-" + realm));
  std::uint64_t serial = 0;
  if (in >> serial) return serial;
  // A missing or unreadable number counts as 0, so the first serial above 0 is kept.
  return 0;
}

void CatalogCache::RaiseSerial(const std::string& realm, std::uint64_t serial) const {
  // The kept number only grows: with 7 on file, 5 and 7 change nothing and 8 replaces it.
  if (serial <= HighestSerial(realm)) return;
  WriteWholeFile(root_ / ("highest-serial-" + realm), std::to_string(serial) + "\n");
}

fs::path CatalogCache::ImagePath(const std::string& sha256) const {
  // Named after the hash alone, so catalogs that list the same image share one file.
  return root_ / "images" / (sha256 + ".dfu");
}

std::optional<std::vector<std::uint8_t>> CatalogCache::Image(const std::string& sha256) const {
  return ReadWholeFile(ImagePath(sha256), LargestImage());
}

void CatalogCache::KeepImage(const std::string& sha256,
                             const std::vector<std::uint8_t>& bytes) const {
  WriteWholeFile(ImagePath(sha256), View(bytes));
}

}  // namespace brelmox::cli
