// SPDX-License-Identifier: MIT
#pragma once
// What makes a catalog and an image believed. A catalog: its signature verifies against one of
// the keys trusted (the maker's built into the program, never one that came with it), and its
// serial is not lower than the highest this computer has believed. An image: its size and
// SHA-256 are those of its signed entry, its header names the entry's model and version, and
// the loader accepts it as it accepts any file.

#include <cstdint>
#include <string>
#include <vector>

#include "cli/catalog/catalog_cache.h"
#include "cli/catalog/catalog_format.h"

namespace brelmox::cli {

struct TrustedKeys {
  std::vector<std::string> pems;
  // Where the highest serial seen under these keys is kept apart: the maker's keys share one;
  // each key file its own, so a maker's test catalog never holds back the maker's own.
  std::string realm;
  std::string keyFile;  // the --trust-key file; empty for the maker's keys
};

// The maker's keys built in (res/maker.cmake). Throws CliError when the build holds none.
TrustedKeys MakerKeys();
// The public key in `file`, trusted instead of the maker's (--trust-key).
TrustedKeys KeyFromFile(const std::string& file);

// What the tool says of a catalog whose signature does not verify.
std::string NotSignedText(const TrustedKeys& keys);

// The catalog, if its signature verifies against `keys` and its serial is not lower than the
// highest kept in `cache`; throws CliError otherwise. Keeps nothing.
Catalog BelieveCatalog(const std::vector<std::uint8_t>& catalog,
                       const std::vector<std::uint8_t>& signature, const TrustedKeys& keys,
                       const CatalogCache& cache);

// Throws CliError(kExitImageRefused) unless `bytes` are the image `entry` names.
void BelieveImage(const std::vector<std::uint8_t>& bytes, const CatalogEntry& entry);

// The largest image the loader accepts, header included.
std::uint64_t LargestImage();

}  // namespace brelmox::cli
