// SPDX-License-Identifier: MIT
// `brelmox catalog make FOLDER --key KEY.pem`: the maker's list of the images in a folder,
// signed with the maker's private key and checked again as the updater will check it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>

#include "cli/catalog/catalog_format.h"
#include "cli/catalog/catalog_signature.h"
#include "cli/catalog/catalog_trust.h"
#include "cli/commands/catalog_commands.h"
#include "cli/files/image_check.h"
#include "cli/files/whole_file.h"
#include "cli/record/sha256.h"
#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"
#include "image/file_name.h"
#include "protocol/ascii_case.h"

namespace brelmox::cli {

namespace {

namespace fs = std::filesystem;

// PreviousCatalog, the writing and VerifyWritten share these names, so a new run finds what the
// last one left.
constexpr const char* kCatalogName = "catalog.json";
constexpr const char* kSignatureName = "catalog.json.sig";
// A private key in PEM is a few hundred bytes; notes a few lines.
constexpr std::uintmax_t kMaxKeyBytes = 16 * 1024;
constexpr std::uintmax_t kMaxNotesBytes = 4096;

// Now, UTC: the date (YYYY-MM-DD), or the date and time (YYYY-MM-DDTHH:MM:SSZ).
std::string UtcNow(bool withTime) {
  using namespace std::chrono;
  // The clock is read once and split into day and remainder, so date and time cannot fall on
  // different sides of midnight. A remainder of 43199 seconds gives T11:59:59Z.
  const auto now = floor<seconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date{day};
  const hh_mm_ss time{now - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  // Copied out before the second snprintf writes over the same buffer.
  std::string result = text;
  if (withTime) {
    std::snprintf(text, sizeof text, "T%02d:%02d:%02dZ", static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    result += text;
  }
  return result;
}

// Copies nothing: the vector must outlive the view, and the text is not null-terminated.
std::string_view View(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The catalog the folder holds already, if any: its serial, dates and notes carry over.
std::optional<Catalog> PreviousCatalog(const fs::path& folder) {
  const auto bytes = ReadWholeFile(folder / kCatalogName, kMaxCatalogBytes);
  // A catalog that cannot be read, or below cannot be parsed, counts as none: the serial then
  // starts at 1 unless --serial is given, and no dates or notes carry over.
  if (!bytes) return std::nullopt;
  try {
    return ParseCatalog(View(*bytes));
  } catch (const CatalogFormatError&) {
    return std::nullopt;
  }
}

// The images of the folder and its subfolders (*.dfu), in the order of their addresses.
std::vector<fs::path> ImageFiles(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code error;
  // With an error_code the iterator reports trouble instead of throwing, either when opened or on
  // a later step, and the loop ends.
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    // Upper-casing lets .dfu and .Dfu match alike. A notes file such as a.dfu.notes has the
    // extension .notes and is passed over.
    if (it->is_regular_file() && UpperCased(it->path().extension().string()) == ".DFU") {
      files.push_back(it->path());
    }
  }
  // Checked after the loop so that a walk broken off halfway is not taken for the full list of
  // images.
  if (error)
    throw CliError(kExitFailure, folder.string() + ": cannot be read (" + error.message() + ")");
  // Directory order is unspecified; sorting gives the same order for the same files on any file
  // system.
  std::sort(files.begin(), files.end());
  return files;
}

CatalogEntry EntryFor(const fs::path& folder, const fs::path& file,
                      const std::optional<Catalog>& previous) {
  // Size and hash below come from the bytes loaded here, not from a second reading of the file.
  const KeptImage kept = LoadKeptImageOrThrow(file.string());
  CatalogEntry entry{.model = kept.checked.image.name,
                     .version = VersionTextOf(kept.checked.image),
                     .released = UtcNow(false),
                     .size = kept.bytes.size(),
                     .sha256 = Sha256Hex(kept.bytes),
                     .file = fs::relative(file, folder).generic_string(),
                     .notes = {}};
  // The address is relative to the folder with forward slashes on every system: fw/kv/a.dfu in
  // folder fw becomes kv/a.dfu.
  if (!IsAddressInsideFolder(entry.file)) {
    throw CliError(kExitFailure, file.string() +
                                     ": its name cannot be an address in the catalog "
                                     "(use letters, digits, '-', '_' and '.')");
  }
  if (previous) {
    for (const CatalogEntry& old : previous->images) {
      // Matched by content, not by name: a renamed image keeps its date and notes, while new bytes
      // under an old name get today's date and no notes. If several old entries share the hash,
      // the last one wins.
      if (old.sha256 == entry.sha256) {
        entry.released = old.released;
        entry.notes = old.notes;
      }
    }
  }
  // Release notes beside the image: KV874C-V1.2.dfu.notes.
  if (const auto notes = ReadWholeFile(fs::path(file).concat(".notes"), kMaxNotesBytes)) {
    // The notes file replaces notes carried over from the previous catalog; without one, those
    // stay.
    entry.notes.assign(notes->begin(), notes->end());
    // Only line ends at the very end go, so "Fixed.\r\n" becomes "Fixed." and breaks between lines
    // remain.
    while (!entry.notes.empty() && (entry.notes.back() == '\n' || entry.notes.back() == '\r')) {
      entry.notes.pop_back();
    }
  }
  return entry;
}

// Reads back what was written and checks it as the updater will.
void VerifyWritten(const fs::path& folder, const std::string& publicKeyPem) {
  const auto catalog = ReadWholeFile(folder / kCatalogName, kMaxCatalogBytes);
  const auto signature = ReadWholeFile(folder / kSignatureName, kSignatureSize);
  if (!catalog || !signature || !SignatureVerifies(publicKeyPem, *catalog, *signature)) {
    throw CliError(kExitFailure, "the catalog written in " + folder.string() +
                                     " does not verify with its key: do not publish it");
  }
  // Parsed only once the signature has been verified over these same bytes. Each image is then
  // read from disk again and held against its entry.
  for (const CatalogEntry& entry : ParseCatalog(View(*catalog)).images) {
    const auto bytes = ReadWholeFile(folder / PathOfFileName(entry.file), LargestImage());
    if (!bytes) throw CliError(kExitFailure, entry.file + ": cannot be read back");
    BelieveImage(*bytes, entry);
  }
}

}  // namespace

// Folder, key, serial, images and signing are all dealt with before the first write, so a failure
// in any of them leaves the folder's old catalog and signature as they were. VerifyWritten comes
// after the writes, so when it throws, the new files are already in place.
int RunCatalogMake(const CatalogMakeOptions& options, CliIo& io) {
  const fs::path folder = PathOfFileName(options.folder);
  if (!fs::is_directory(folder)) {
    throw CliError(kExitUsage, options.folder + " is not a folder");
  }
  const auto key = ReadWholeFile(PathOfFileName(options.key), kMaxKeyBytes);
  if (!key) throw CliError(kExitUsage, "--key: " + options.key + " cannot be read");

  const std::optional<Catalog> previous = PreviousCatalog(folder);
  // After a catalog with serial 7 the new one gets 8, without a previous one 1; a given --serial
  // takes the place of either.
  Catalog catalog{.serial = options.serial.value_or(previous ? previous->serial + 1 : 1),
                  .made = UtcNow(true),
                  .images = {}};
  // Equal is refused too: with 7 in the folder, --serial 7 fails and 8 passes. Without a previous
  // catalog there is nothing to compare with.
  if (previous && catalog.serial <= previous->serial) {
    throw CliError(kExitUsage, "--serial " + std::to_string(catalog.serial) +
                                   " is not above the folder's catalog's " +
                                   std::to_string(previous->serial) +
                                   ": computers that saw that one would refuse this one");
  }
  for (const fs::path& file : ImageFiles(folder)) {
    catalog.images.push_back(EntryFor(folder, file, previous));
  }
  if (catalog.images.empty()) {
    throw CliError(kExitFailure, options.folder + " holds no image file (*.dfu)");
  }

  // The signature covers exactly these bytes, and the same string is written below; building the
  // JSON a second time could give bytes that no longer match.
  const std::string text = CatalogJson(catalog);
  MadeSignature made;
  try {
    made =
        SignCatalog(View(*key), {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  } catch (const CatalogKeyError& error) {
    // Turned into a CliError that names the key file, since the signing code sees only the key's
    // text.
    throw CliError(kExitFailure, "--key: " + options.key + ": " + error.what());
  }
  // The signature first: until the catalog follows, the old catalog no longer verifies and is
  // refused, never believed with a wrong list.
  WriteWholeFile(folder / kSignatureName, View(made.signature));
  WriteWholeFile(folder / kCatalogName, text);
  VerifyWritten(folder, made.publicKeyPem);

  // Reached only when VerifyWritten has not thrown, so the success message never precedes the
  // check.
  io.out << "Wrote " << TerminalText((folder / kCatalogName).string()) << " (list number "
         << catalog.serial << ", " << catalog.images.size() << " image"
         << (catalog.images.size() == 1 ? "" : "s") << ") and its signature " << kSignatureName
         << ", and verified them with the public key:\n"
         << made.publicKeyPem;
  return kExitSuccess;
}

}  // namespace brelmox::cli
