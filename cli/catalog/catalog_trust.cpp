// SPDX-License-Identifier: MIT
#include "cli/catalog/catalog_trust.h"

#include "cli/catalog/catalog_signature.h"
#include "cli/files/image_check.h"
#include "cli/files/whole_file.h"
#include "cli/record/sha256.h"
#include "cli/text/cli_error.h"
#include "image/file_name.h"
#include "image/firmware_image.h"
#include "protocol/ascii_case.h"
#include "protocol/packets.h"
#include "res/maker_keys.h"

namespace brelmox::cli {

namespace {

// A PEM public key is a few hundred bytes.
constexpr std::size_t kMaxKeyFileBytes = 16 * 1024;

// Decides whether a catalog or an image is to be believed, and with which keys. MakerKeys or
// KeyFromFile supplies the keys together with a realm, the name under which the cache remembers
// the highest serial. BelieveCatalog demands a signature by one of those keys, a readable catalog
// and a serial no lower than the remembered one; BelieveImage then holds an image's bytes against
// its catalog entry. Refusals are thrown as CliError, and nothing here writes to the cache.
std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

[[noreturn]] void RefuseImage(const CatalogEntry& entry, const std::string& why) {
  throw CliError(kExitImageRefused, "the image " + entry.file +
                                        " is not the one the maker's list of firmware names (" +
                                        why + "): refused, nothing was kept");
}

}  // namespace

std::uint64_t LargestImage() {
  // The cast makes the multiplication run in 64 bits.
  return kNormalisedHeaderSize + std::uint64_t{kMaxTransferPages} * kPageSize;
}

TrustedKeys MakerKeys() {
  TrustedKeys keys;
  keys.realm = "maker";
  // Empty slots are skipped; if no key is left, this throws, so BelieveCatalog is not handed an
  // empty list from here.
  for (const std::string_view pem : maker::kCatalogKeys) {
    if (!pem.empty()) keys.pems.emplace_back(pem);
  }
  if (keys.pems.empty()) {
    throw CliError(kExitFailure,
                   "this build of the updater holds none of the maker's keys, so it believes no "
                   "list of firmware (a maker testing a list gives --trust-key FILE)");
  }
  return keys;
}

TrustedKeys KeyFromFile(const std::string& file) {
  const std::optional<std::vector<std::uint8_t>> bytes =
      ReadWholeFile(PathOfFileName(file), kMaxKeyFileBytes);
  // A file that could not be read and an empty one get the same answer.
  if (!bytes || bytes->empty()) {
    throw CliError(kExitUsage, "--trust-key: " + file + " cannot be read as a public key");
  }
  const std::string pem(bytes->begin(), bytes->end());
  // Data and signature are empty because only the exception matters: the key is parsed first, and
  // the false that follows for the wrong length is ignored.
  try {
    // Whether it is a key at all, before any catalog is judged by it.
    SignatureVerifies(pem, {}, {});
  } catch (const CatalogKeyError& error) {
    throw CliError(kExitUsage, "--trust-key: " + file + ": " + error.what());
  }
  // The realm takes the first 16 hex digits of the hash of the file's text, so serials seen under
  // this key never raise the mark for "maker" or for another key file. The same key saved with
  // other line breaks counts as another realm.
  return {.pems = {pem}, .realm = "key-" + Sha256Hex(Bytes(pem)).substr(0, 16), .keyFile = file};
}

std::string NotSignedText(const TrustedKeys& keys) {
  if (!keys.keyFile.empty()) {
    return "the list of firmware is not signed by the key in " + keys.keyFile +
           ": nothing was downloaded";
  }
  return "the list of firmware is not signed by the maker: nothing was downloaded";
}

// The signature is checked over the raw bytes before they are parsed, so the JSON parser sees only
// signed text. Raising the remembered serial is left to the caller, after this returns.
Catalog BelieveCatalog(const std::vector<std::uint8_t>& catalog,
                       const std::vector<std::uint8_t>& signature, const TrustedKeys& keys,
                       const CatalogCache& cache) {
  bool signedByKey = false;
  for (const std::string& pem : keys.pems) {
    try {
      // One matching key is enough, and later ones are then not tried. The try stands inside the
      // loop so that an unusable key does not keep the next from being tested.
      signedByKey = signedByKey || SignatureVerifies(pem, catalog, signature);
    } catch (const CatalogKeyError&) {
      // A built-in slot that holds no usable key believes nothing.
    }
  }
  if (!signedByKey) throw CliError(kExitFailure, NotSignedText(keys));
  Catalog parsed;
  try {
    parsed = ParseCatalog({reinterpret_cast<const char*>(catalog.data()), catalog.size()});
  } catch (const CatalogFormatError& error) {
    throw CliError(kExitFailure,
                   std::string("the list of firmware cannot be read: ") + error.what());
  }
  const std::uint64_t highest = cache.HighestSerial(keys.realm);
  // An equal serial passes, because the same catalog is fetched again and again: with 7
  // remembered, 7 is accepted and 6 refused.
  if (parsed.serial < highest) {
    throw CliError(kExitFailure,
                   "the list of firmware is older (number " + std::to_string(parsed.serial) +
                       ") than one this computer has seen (number " + std::to_string(highest) +
                       "): refused, nothing was downloaded");
  }
  return parsed;
}

// Runs from the cheapest test to the dearest: the size, the hash, then the loader. The hash ties
// the bytes to the entry, and the header test at the end ties the entry's model and version to the
// bytes.
void BelieveImage(const std::vector<std::uint8_t>& bytes, const CatalogEntry& entry) {
  if (bytes.size() != entry.size) {
    RefuseImage(entry,
                std::to_string(bytes.size()) + " bytes instead of " + std::to_string(entry.size));
  }
  if (Sha256Hex(bytes) != entry.sha256) RefuseImage(entry, "its SHA-256 differs");
  FirmwareImage image;
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity noDevice;
  const LoadVerdict verdict = LoadImageBytes(image, bytes, {.mode = mode, .device = noDevice});
  if (verdict.kind != LoadVerdict::Kind::kLoaded) {
    RefuseImage(entry, "the loader refuses it: " + std::string(verdict.refusal()));
  }
  // The model may be written in any case in the catalog, as NewestFor also allows, but the version
  // text must match exactly.
  if (image.name != UpperCased(entry.model) || VersionTextOf(image) != entry.version) {
    RefuseImage(entry, "its header names " + image.name + " " + VersionTextOf(image));
  }
}

}  // namespace brelmox::cli
