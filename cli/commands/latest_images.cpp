// SPDX-License-Identifier: MIT
#include "cli/commands/latest_images.h"

#include <ostream>

#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"
#include "image/model_table.h"
#include "image/version_order.h"
#include "protocol/ascii_case.h"

namespace brelmox::cli {

LatestImages::LatestImages(const CatalogSourceOptions& options, bool json, CliIo& io)
    : io_(io),
      json_(json),
      request_(RequestFor(options, io)),
      cache_(UserCacheFolder()),
      obtained_(ObtainCatalog(request_, cache_)) {
  if (obtained_.fromCache)
    io_.err << "brelmox: " << TerminalText(KeptCatalogText(obtained_)) << '\n';
  const Catalog& catalog = obtained_.catalog;
  if (json_) {
    nlohmann::json line = CatalogLine(request_.url, obtained_);
    line["trustKey"] = options.trustKey ? nlohmann::json(*options.trustKey) : nullptr;
    PrintJsonLine(io_.out, line);
    return;
  }
  io_.out << "The maker's list of firmware: number " << catalog.serial << ", made "
          << TerminalText(catalog.made) << (obtained_.fromCache ? ", kept on this computer" : "")
          << '\n';
}

nlohmann::json CatalogLine(const std::string& url, const ObtainedCatalog& obtained) {
  nlohmann::json line = {{"event", "catalog"},
                         {"url", url},
                         {"serial", obtained.catalog.serial},
                         {"made", obtained.catalog.made},
                         {"fromCache", obtained.fromCache}};
  if (obtained.fromCache) {
    line["ageSeconds"] = std::chrono::duration_cast<std::chrono::seconds>(obtained.age).count();
  }
  return line;
}

bool EntryFits(const CatalogEntry& entry, const ListedDevice& device) {
  MatchOutput match;
  return MatchImage({.nameSlot = entry.model,
                     .versionSlot = entry.version,
                     .deviceProduct = UpperCased(device.product.value_or("")),
                     .deviceModelCode = device.modelCode},
                    match);
}

const CatalogEntry* LatestImages::NewestFitting(const ListedDevice& device) const {
  const CatalogEntry* newest = nullptr;
  for (const CatalogEntry& entry : obtained_.catalog.images) {
    if (!EntryFits(entry, device)) continue;
    if (newest == nullptr || CompareVersions(entry.version, newest->version) > 0) newest = &entry;
  }
  return newest;
}

const LatestImage* LatestImages::ForModel(const std::string& model) {
  return Fetch(NewestFor(obtained_.catalog, model));
}

const LatestImage* LatestImages::Fetch(const CatalogEntry* newest) {
  if (newest == nullptr) return nullptr;
  const std::string key = newest->sha256;
  if (const auto found = images_.find(key); found != images_.end()) return found->second.get();
  const ObtainedImage obtained = ObtainImage(request_, *newest, cache_);
  auto image = std::make_unique<LatestImage>();
  image->entry = *newest;
  image->file = obtained.path.string();
  image->kept = LoadKeptImageOrThrow(image->file);
  image->source = {.file = image->file, .kept = &image->kept.bytes};
  if (json_) {
    PrintJsonLine(io_.out, {{"event", "latest"},
                            {"model", newest->model},
                            {"version", newest->version},
                            {"released", newest->released},
                            {"sha256", newest->sha256},
                            {"path", image->file},
                            {"downloaded", obtained.downloaded}});
  } else {
    io_.out << "The newest firmware for " << TerminalText(newest->model) << ": "
            << TerminalText(newest->version) << ", released " << TerminalText(newest->released)
            << (obtained.downloaded ? ", downloaded and proven" : ", kept on this computer")
            << '\n';
  }
  return images_.emplace(key, std::move(image)).first->second.get();
}

std::string LatestImages::NoImageText(const std::string& model) {
  return "the maker's list of firmware has no image for " + model;
}

}  // namespace brelmox::cli
