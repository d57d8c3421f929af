// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_format.h"

#include <nlohmann/json.hpp>

#include "image/version_order.h"
#include "protocol/ascii_case.h"

namespace brelmox::cli {

namespace {

using nlohmann::json;

// Reads the catalog's JSON into a Catalog, writes one back, and picks the newest entry for a
// model. ParseCatalog checks the size, the JSON and the format number before anything else, then
// hands each image object to ReadEntry. The required fields are looked up through Field, which
// wants the exact JSON type, and the first missing, mistyped or malformed one throws
// CatalogFormatError, so one bad entry refuses the whole catalog. Nothing is shared between calls.
const json& Field(const json& object, const char* name, json::value_t type, const char* what) {
  const auto found = object.find(name);
  if (found == object.end() || found->type() != type) {
    throw CatalogFormatError(std::string(what) + " has no " + name +
                             (type == json::value_t::string ? " text" : " number"));
  }
  return *found;
}

std::string Text(const json& object, const char* name, const char* what) {
  return Field(object, name, json::value_t::string, what).get<std::string>();
}

// The parser stores an integer without a minus sign as number_unsigned, so -1, 1.0 and a value
// beyond 64 bits are refused here instead of being converted.
std::uint64_t Number(const json& object, const char* name, const char* what) {
  return Field(object, name, json::value_t::number_unsigned, what).get<std::uint64_t>();
}

// Upper-case digits are refused because BelieveImage compares this text with a computed digest
// character by character.
bool IsSha256Hex(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The length test comes first, so the fixed positions up to 9 exist when they are read.
bool IsDate(std::string_view text) {
  // YYYY-MM-DD, digits where digits belong.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

CatalogEntry ReadEntry(const json& item) {
  if (!item.is_object()) throw CatalogFormatError("an image of the catalog is not an object");
  CatalogEntry entry;
  entry.model = Text(item, "model", "an image of the catalog");
  entry.version = Text(item, "version", "an image of the catalog");
  entry.released = Text(item, "released", "an image of the catalog");
  entry.size = Number(item, "size", "an image of the catalog");
  entry.sha256 = Text(item, "sha256", "an image of the catalog");
  entry.file = Text(item, "file", "an image of the catalog");
  entry.notes = Text(item, "notes", "an image of the catalog");
  // From here on a message can name the image by its address; the reads above fail before that is
  // known.
  const std::string what = "the catalog's image " + entry.file;
  if (entry.model.empty() || entry.model.size() > 32 || entry.version.size() > 32) {
    throw CatalogFormatError(what + " has a model or version longer than a header holds");
  }
  if (!IsDate(entry.released)) throw CatalogFormatError(what + " has no release date");
  if (!IsSha256Hex(entry.sha256)) throw CatalogFormatError(what + " has no SHA-256");
  if (!IsAddressInsideFolder(entry.file)) {
    throw CatalogFormatError("the catalog's image \"" + entry.file +
                             "\" lies outside the catalog's folder: refused");
  }
  return entry;
}

}  // namespace

// Walks the parts between slashes: "kv874c/V1.2.dfu" gives "kv874c" and "V1.2.dfu" and passes,
// while "/a", "a//b" and "a/" each give an empty part and fail. Refusing '%' keeps an encoded ".."
// from slipping past the comparison with plain "..".
bool IsAddressInsideFolder(std::string_view file) {
  if (file.empty() || file.size() > 255) return false;
  if (file.find_first_of("\\?#%:") != std::string_view::npos) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t slash = file.find('/', start);
    // For the last part slash is npos, and the huge count that results is cut by substr to the end
    // of the text.
    const std::string_view part = file.substr(start, slash - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (const char c : part) {
      // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative and so refuse
      // them as control characters.
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

Catalog ParseCatalog(std::string_view text) {
  if (text.size() > kMaxCatalogBytes) throw CatalogFormatError("the catalog is larger than 1 MiB");
  // With false as the third argument a syntax error yields a discarded value instead of an
  // exception of the JSON library.
  const json document = json::parse(text, nullptr, false);
  if (document.is_discarded() || !document.is_object()) {
    throw CatalogFormatError("the catalog is not JSON");
  }
  Catalog catalog;
  const std::uint64_t format = Number(document, "format", "the catalog");
  // Tested before the other fields, so a catalog of another format is reported as such and not as
  // one with a field missing. Catalog::format keeps its default, which is this same number.
  if (format != kCatalogFormat) {
    throw CatalogFormatError("the catalog is of format " + std::to_string(format) +
                             ", which this version of the updater does not read");
  }
  catalog.serial = Number(document, "serial", "the catalog");
  catalog.made = Text(document, "made", "the catalog");
  const json& images = Field(document, "images", json::value_t::array, "the catalog");
  for (const json& item : images) catalog.images.push_back(ReadEntry(item));
  return catalog;
}

std::string CatalogJson(const Catalog& catalog) {
  // Made an array explicitly, so that a catalog without images is written as [] and not as null,
  // which ParseCatalog would refuse.
  json images = json::array();
  for (const CatalogEntry& entry : catalog.images) {
    images.push_back({{"model", entry.model},
                      {"version", entry.version},
                      {"released", entry.released},
                      {"size", entry.size},
                      {"sha256", entry.sha256},
                      {"file", entry.file},
                      {"notes", entry.notes}});
  }
  const json document = {{"format", catalog.format},
                         {"serial", catalog.serial},
                         {"made", catalog.made},
                         {"images", images}};
  return document.dump(2) + "\n";
}

// The result points into catalog.images, so it holds only while that catalog lives and its list is
// unchanged.
const CatalogEntry* NewestFor(const Catalog& catalog, std::string_view model) {
  const std::string wanted = UpperCased(model);
  const CatalogEntry* newest = nullptr;
  for (const CatalogEntry& entry : catalog.images) {
    if (UpperCased(entry.model) != wanted) continue;
    // The strict comparison lets the entry listed first win when two versions rank equal.
    if (newest == nullptr || CompareVersions(entry.version, newest->version) > 0) newest = &entry;
  }
  return newest;
}

}  // namespace brelmox::cli
