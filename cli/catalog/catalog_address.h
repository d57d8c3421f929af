// SPDX-License-Identifier: MIT
#pragma once
// The catalog's address and the addresses of its images, which lie in the catalog's folder.

#include <string>

#include "cli/catalog/catalog_format.h"

namespace brelmox::cli {

// Throws CliError(kExitUsage) unless `url` is https, or http to this computer (127.0.0.0/8,
// [::1], localhost): a plain http catalog from elsewhere could be withheld or replaced unseen.
void RequireCatalogUrl(const std::string& url);

// The address of the entry's image: the catalog's folder followed by its relative address,
// which ParseCatalog has already checked stays inside it.
std::string ImageUrl(const std::string& catalogUrl, const CatalogEntry& entry);

}  // namespace brelmox::cli
