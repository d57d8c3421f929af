// SPDX-License-Identifier: MIT
// The catalog's reader, its addresses, and the signature checked by this system's library
// against a signature made elsewhere (by the openssl program, in its raw r || s form).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "cli/catalog/catalog_address.h"
#include "cli/catalog/catalog_format.h"
#include "cli/catalog/catalog_signature.h"
#include "cli/catalog/catalog_trust.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;

constexpr const char* kPublicKey =
    "-----BEGIN PUBLIC KEY-----\n"
    "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEEr21UW7vdJ94qiH35o6Tbjm7Pf3l\n"
    "pyJzPMYENzn7oPdoLBp+4Nyg3jmRcNcpjdrkm8QYDI/aHWMKX/vE00tMYw==\n"
    "-----END PUBLIC KEY-----\n";
// These are the exact bytes that were signed, the final line feed included. Changing any of them
// means making kSignatureHex anew.
constexpr std::string_view kSigned =
    "{\"format\":1,\"serial\":3,\"made\":\"2027-01-02T10:00:00Z\",\"images\":[]}\n";
// The 128 hex digits decode to 64 bytes: r in the first 32, s in the last 32.
constexpr const char* kSignatureHex =
    "299cee945ecb0998dbe6154cd8cf512c3935e8476d8478694b1238c84ef76e75"
    "e8eaf4c31563ffb0a5bc24fa0b32a16d01b42fb5620cbf7fa37671232e8728dd";

std::vector<std::uint8_t> Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Two digits make one byte, so "299c" gives 0x29 and 0x9C. The bound i + 1 < size ignores a lone
  // last digit, and std::stoi throws on a pair that does not start as a number.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

TEST(CatalogSignatureTest, VerifiesTheStandardSignatureAndNothingElse) {
  const std::vector<std::uint8_t> data = Bytes(kSigned);
  std::vector<std::uint8_t> signature = FromHex(kSignatureHex);
  EXPECT_TRUE(SignatureVerifies(kPublicKey, data, signature));

  std::vector<std::uint8_t> changed = data;
  // Byte 10 is the "1" of "format":1 and becomes "0": the text stays readable JSON of the same
  // length, and only the signature can tell the difference.
  changed[10] ^= 1;
  EXPECT_FALSE(SignatureVerifies(kPublicKey, changed, signature));
  // Byte 40 lies in s, the second half of the signature, and this time the data is the unchanged
  // original. The empty signature after it must give false as well, not an exception.
  signature[40] ^= 1;
  EXPECT_FALSE(SignatureVerifies(kPublicKey, data, signature));
  EXPECT_FALSE(SignatureVerifies(kPublicKey, data, {}));

  // A key that cannot be read is an error in the set-up, so it throws instead of returning false,
  // which would look like a forged list.
  EXPECT_THROW(SignatureVerifies("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n",
                                 data, signature),
               CatalogKeyError);
}

TEST(CatalogSignatureTest, TheMakersKeysRefuseInTheMakersWords) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / "brelmox-catalog-unit";
  // A folder left by an earlier run would make the last check of this test fail, as that check
  // expects the root not to exist.
  std::filesystem::remove_all(root);
  const CatalogCache cache(root);
  const TrustedKeys maker{.pems = {kPublicKey}, .realm = "maker", .keyFile = ""};
  const Catalog believed = BelieveCatalog(Bytes(kSigned), FromHex(kSignatureHex), maker, cache);
  EXPECT_EQ(believed.serial, 3u);

  std::vector<std::uint8_t> signature = FromHex(kSignatureHex);
  signature[0] ^= 1;
  // The exact wording is under test, so the exception is caught by hand: EXPECT_THROW would check
  // its type only. ADD_FAILURE reports the case where nothing was thrown.
  try {
    BelieveCatalog(Bytes(kSigned), signature, maker, cache);
    ADD_FAILURE() << "a bad signature was believed";
  } catch (const CliError& error) {
    EXPECT_STREQ(error.what(),
                 "the list of firmware is not signed by the maker: nothing was downloaded");
  }
  // Believing keeps nothing by itself.
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(CatalogFormatTest, AddressesInsideTheFolderOnly) {
  // A leading dot in a file name is allowed; only whole segments of "." or ".." are refused below.
  for (const char* inside : {"a.dfu", "kv874c/V1.2.dfu", "x/y/z-1_2.dfu", ".hidden.dfu"}) {
    EXPECT_TRUE(IsAddressInsideFolder(inside)) << inside;
  }
  // Besides plain climbing and absolute paths, these cover forms that another reader could take
  // for them: backslashes, a drive letter, an encoded slash, a query and a line feed.
  for (const char* outside :
       {"", "../a.dfu", "a/../../b.dfu", "/etc/passwd", "a//b.dfu", "./a.dfu", "a/.", "a/..",
        "https://elsewhere.example/a.dfu", "//elsewhere.example/a.dfu", "a\\..\\b.dfu", "C:/a.dfu",
        "a%2F..%2Fb.dfu", "a.dfu?x", "a\n.dfu"}) {
    EXPECT_FALSE(IsAddressInsideFolder(outside)) << outside;
  }
  CatalogEntry entry;
  entry.file = "kv874c/V1.2.dfu";
  // The entry's path takes the place of the catalog's own file name. In the second case the
  // catalog's query goes too and is not carried over to the image.
  EXPECT_EQ(ImageUrl("https://maker.example/fw/catalog.json", entry),
            "https://maker.example/fw/kv874c/V1.2.dfu");
  EXPECT_EQ(ImageUrl("https://maker.example/fw/catalog.json?v=2", entry),
            "https://maker.example/fw/kv874c/V1.2.dfu");
}

TEST(CatalogFormatTest, ReadsWhatItWritesAndRefusesTheRest) {
  Catalog catalog{.serial = 12, .made = "2027-01-02T10:00:00Z", .images = {}};
  catalog.images.push_back({.model = "KV874C",
                            .version = "V1.10",
                            .released = "2027-01-02",
                            .size = 3060,
                            .sha256 = std::string(64, 'a'),
                            .file = "kv874c/V1.10.dfu",
                            .notes = "Faster flash."});
  const Catalog read = ParseCatalog(CatalogJson(catalog));
  EXPECT_EQ(read.serial, 12u);
  ASSERT_EQ(read.images.size(), 1u);
  EXPECT_EQ(read.images[0].file, "kv874c/V1.10.dfu");
  EXPECT_EQ(read.images[0].notes, "Faster flash.");

  const std::string good = CatalogJson(catalog);
  // Each call starts from the intact text, so a case holds one fault only. If `from` is not found,
  // replace throws std::out_of_range, so a change in how CatalogJson spaces its output fails the
  // test loudly.
  const auto replaced = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    const char* message;
  };
  // The closing quote in 2027-01-02" picks the release date, because in "made" the same date is
  // followed by T. The last case is all spaces, which is not JSON either, so its message shows
  // that the size is checked before the parsing.
  for (const Case& c : {
           Case{"not json", "not JSON"},
           Case{replaced("\"format\": 1", "\"format\": 2"), "of format 2"},
           Case{replaced("\"serial\": 12", "\"serial\": -1"), "no serial number"},
           Case{replaced("\"size\": 3060", "\"size\": \"3060\""), "no size number"},
           Case{replaced(std::string(64, 'a'), std::string(63, 'a')), "no SHA-256"},
           Case{replaced("2027-01-02\"", "soon\""), "no release date"},
           Case{replaced("kv874c/V1.10.dfu", "../V1.10.dfu"), "outside the catalog's folder"},
           Case{std::string(kMaxCatalogBytes + 1, ' '), "larger than 1 MiB"},
       }) {
    try {
      ParseCatalog(c.text);
      ADD_FAILURE() << "read: " << c.message;
    } catch (const CatalogFormatError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.message));
    }
  }
}

TEST(CatalogFormatTest, CatalogAddressesThatMayBeRead) {
  // Plain http is accepted for the loopback hosts only, with or without a port; any other host
  // needs https.
  for (const char* url : {"https://maker.example/catalog.json", "http://127.0.0.1:8080/c.json",
                          "http://localhost/c.json", "http://[::1]:9/c.json"}) {
    EXPECT_NO_THROW(RequireCatalogUrl(url)) << url;
  }
  // The second address merely begins like a loopback address and names another host. The last
  // three lack a host, a path to a file, and a scheme.
  for (const char* url :
       {"http://maker.example/catalog.json", "http://127.0.0.1.maker.example/c.json",
        "http://user@127.0.0.1/c.json", "file:///etc/passwd", "https://", "https://maker.example",
        "catalog.json"}) {
    EXPECT_THROW(RequireCatalogUrl(url), CliError) << url;
  }
}

}  // namespace
}  // namespace brelmox::cli
