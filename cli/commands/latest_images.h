// SPDX-License-Identifier: MIT
#pragma once
// The newest image the maker offers for each model, as `update --latest` and `station --latest`
// take them: the catalog obtained once, and each model's image downloaded (or taken from the
// cache), proven against its signed entry, and then read and checked as any image file.

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "cli/catalog/catalog_source.h"
#include "cli/devices/device_listing.h"
#include "cli/files/image_check.h"
#include "cli/run/device_update.h"

namespace brelmox::cli {

// Whether the entry's image fits the device, by the loader's rule.
bool EntryFits(const CatalogEntry& entry, const ListedDevice& device);

// The catalog's JSON line ("event":"catalog"), with its age when it is the one kept.
nlohmann::json CatalogLine(const std::string& url, const ObtainedCatalog& obtained);

struct LatestImage {
  CatalogEntry entry;
  std::string file;  // where it is kept, under its SHA-256
  KeptImage kept;    // the bytes proven and written
  ImageSource source;
};

class LatestImages {
 public:
  // Obtains the catalog, and says which and, when it is the kept one, how old it is.
  // Throws CliError when no catalog is believed.
  LatestImages(const CatalogSourceOptions& options, bool json, CliIo& io);
  LatestImages(const LatestImages&) = delete;
  LatestImages& operator=(const LatestImages&) = delete;

  // The catalog's newest entry that fits the device; null when it has none.
  const CatalogEntry* NewestFitting(const ListedDevice& device) const;
  // Its image, fetched on first use; null when the catalog has none. Throws CliError when it
  // cannot be fetched or proven.
  const LatestImage* For(const ListedDevice& device) { return Fetch(NewestFitting(device)); }
  // The newest image for the model the header names (compared without case), likewise.
  const LatestImage* ForModel(const std::string& model);

  // What is said of a model that the catalog offers nothing for.
  static std::string NoImageText(const std::string& model);

 private:
  CliIo& io_;
  bool json_;
  CatalogRequest request_;
  CatalogCache cache_;
  ObtainedCatalog obtained_;
  const LatestImage* Fetch(const CatalogEntry* entry);
  std::map<std::string, std::unique_ptr<LatestImage>> images_;  // by SHA-256
};

}  // namespace brelmox::cli
