// SPDX-License-Identifier: MIT
#pragma once
// The maker's catalog of firmware: a JSON file that lists each image the maker offers, with a
// serial number that grows with every new catalog. docs/catalog.schema.json describes it; this
// is the one reader and writer of it. The signature lies beside it (catalog_signature.h).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brelmox::cli {

inline constexpr int kCatalogFormat = 1;
// The largest catalog read: a catalog of thousands of images stays far below it.
inline constexpr std::size_t kMaxCatalogBytes = 1024 * 1024;

struct CatalogEntry {
  std::string model;     // the model name in the image's header ("KV874C")
  std::string version;   // the version text in the image's header
  std::string released;  // the release date, YYYY-MM-DD
  std::uint64_t size = 0;
  std::string sha256;  // 64 lower-case hex digits
  std::string file;    // the image's address relative to the catalog ("kv874c/V1.2.dfu")
  std::string notes;   // short release notes
};

struct Catalog {
  int format = kCatalogFormat;
  std::uint64_t serial = 0;
  std::string made;  // when it was made, UTC: YYYY-MM-DDTHH:MM:SSZ
  std::vector<CatalogEntry> images;
};

// A catalog that cannot be read, in plain words.
class CatalogFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a catalog; throws CatalogFormatError for anything that is not one, including an entry
// whose address leaves the catalog's folder.
Catalog ParseCatalog(std::string_view text);

// The catalog as JSON, two spaces deep, ending in a line break.
std::string CatalogJson(const Catalog& catalog);

// Whether `file` is an address inside the catalog's folder: relative, of plain names joined by
// '/', none of them "." or "..", no scheme, host, query or backslash.
bool IsAddressInsideFolder(std::string_view file);

// The entry that is newest for `model` (compared without case), by the version order; null
// when the catalog has none.
const CatalogEntry* NewestFor(const Catalog& catalog, std::string_view model);

}  // namespace brelmox::cli
