// SPDX-License-Identifier: MIT
// `brelmox catalog`: what the maker offers, from the signed list of firmware, with the devices
// present that each image fits; `--fetch MODEL` downloads the newest image for a model, proves
// it and keeps it in the cache folder.

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>

#include "cli/catalog/catalog_address.h"
#include "cli/catalog/catalog_source.h"
#include "cli/commands/catalog_commands.h"
#include "cli/commands/latest_images.h"
#include "cli/devices/device_listing.h"
#include "cli/text/cli_error.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

// The present devices the entry's image fits, by the loader's rule: their places on the bus
// (their paths where the system tells no place).
std::vector<std::string> FittingDevices(const CatalogEntry& entry,
                                        const std::vector<ListedDevice>& devices) {
  std::vector<std::string> fits;
  for (const ListedDevice& device : devices) {
    if (EntryFits(entry, device)) fits.push_back(device.place.empty() ? device.path : device.place);
  }
  return fits;
}

// Writes each result either as text or, with --json, as one JSON object per line. It keeps
// references only, so the options and the CliIo must outlive it.
class CatalogPrinter {
 public:
  CatalogPrinter(const CatalogOptions& options, CliIo& io) : options_(options), io_(io) {}

  // The object is taken by value because the key is added to it here; trustKey is null when no
  // --trust-key was given.
  void Line(nlohmann::json object) const {
    // Every line says whose key it was believed by.
    object["trustKey"] =
        options_.source.trustKey ? nlohmann::json(*options_.source.trustKey) : nullptr;
    PrintJsonLine(io_.out, object);
  }

  void Catalog(const std::string& url, const ObtainedCatalog& obtained) const {
    // This note goes to err in both modes, so that with --json the standard output holds nothing
    // but JSON lines.
    if (obtained.fromCache) {
      io_.err << "brelmox: " << TerminalText(KeptCatalogText(obtained)) << '\n';
    }
    // Inside this class the plain name Catalog means the method, so the type needs its namespace.
    const cli::Catalog& catalog = obtained.catalog;
    if (options_.json) {
      Line(CatalogLine(url, obtained));
      return;
    }
    io_.out << "The maker's firmware (list number " << catalog.serial << ", made "
            << TerminalText(catalog.made) << "):\n";
    // Only the text form says "none"; with --json an empty list is the catalog line with no image
    // lines after it.
    if (catalog.images.empty()) io_.out << "  none\n";
  }

  void Entry(const CatalogEntry& entry, bool newest, const std::vector<std::string>& fits) const {
    if (options_.json) {
      Line({{"event", "image"},
            {"model", entry.model},
            {"version", entry.version},
            {"released", entry.released},
            {"size", entry.size},
            {"sha256", entry.sha256},
            {"file", entry.file},
            {"notes", entry.notes},
            {"newest", newest},
            {"fits", fits}});
      return;
    }
    io_.out << "  " << TerminalText(entry.model) << ' ' << TerminalText(entry.version)
            << ", released " << entry.released << ", " << entry.size << " bytes"
            << (newest ? " (the newest)" : "");
    // With fits holding 1-4 and 2-1 the line ends ": fits the device at 1-4 2-1"; with none this
    // part is left out, while the JSON form gives an empty array.
    if (!fits.empty()) {
      io_.out << ": fits the device at";
      for (const std::string& place : fits) io_.out << ' ' << TerminalText(place);
    }
    io_.out << '\n';
    if (!entry.notes.empty()) io_.out << "      " << TerminalText(entry.notes) << '\n';
  }

  void Fetched(const CatalogEntry& entry, const ObtainedImage& image) const {
    if (options_.json) {
      Line({{"event", "fetched"},
            {"model", entry.model},
            {"version", entry.version},
            {"sha256", entry.sha256},
            {"path", image.path.string()},
            {"downloaded", image.downloaded}});
      return;
    }
    io_.out << TerminalText(entry.model) << ' ' << TerminalText(entry.version)
            << (image.downloaded ? " downloaded and proven: " : " kept already and proven: ")
            << TerminalText(image.path.string()) << '\n';
  }

 private:
  const CatalogOptions& options_;
  CliIo& io_;
};

}  // namespace

// Obtains the list and prints its heading in either case, then takes one of two ways: with --fetch
// it gets a single image and returns without looking at the devices, otherwise it prints each
// entry with the devices it fits.
int RunCatalog(const CatalogOptions& options, CliIo& io, HidPlatform& platform) {
  const CatalogRequest request = RequestFor(options.source, io);
  // Declared at function level so that the handler, built only when io carries an interrupt, stays
  // in place through both ObtainCatalog and ObtainImage.
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);

  const CatalogCache cache(UserCacheFolder());
  const ObtainedCatalog obtained = ObtainCatalog(request, cache);
  const CatalogPrinter printer(options, io);
  printer.Catalog(request.url, obtained);

  if (options.fetch) {
    // Points into obtained.catalog, so obtained must live as long as the pointer is used; null
    // means that no entry matches the model.
    const CatalogEntry* newest = NewestFor(obtained.catalog, *options.fetch);
    if (newest == nullptr) {
      throw CliError(kExitFailure,
                     "the maker's list of firmware has no image for " + *options.fetch);
    }
    // ObtainImage runs before Fetched is entered, so if it throws, no "fetched" line has been
    // printed.
    printer.Fetched(*newest, ObtainImage(request, *newest, cache));
    return kExitSuccess;
  }
  // The devices are listed once, so every entry is compared with the same set.
  const std::vector<ListedDevice> devices = ListUpdaterDevices(platform);
  for (const CatalogEntry& entry : obtained.catalog.images) {
    // Newest is decided by address: NewestFor returns a pointer into the same images, so the loop
    // must go by reference, as a copy would never match. If a model has entries at positions 0 and
    // 2 and the pointer is to position 2, only that one is marked.
    printer.Entry(entry, NewestFor(obtained.catalog, entry.model) == &entry,
                  FittingDevices(entry, devices));
  }
  return kExitSuccess;
}

}  // namespace brelmox::cli
