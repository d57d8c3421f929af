// SPDX-License-Identifier: MIT
#pragma once
// What this computer keeps of the maker's catalog: the last catalog believed with its signature,
// the highest serial seen, and the images fetched, each under its SHA-256 (never under a name
// from the catalog). Every file is written whole under a temporary name and then renamed, so a
// crash or Ctrl-C leaves the old file or the new one, never a part.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace brelmox::cli {

// A signature is 64 bytes; a little room for a server's stray line break.
inline constexpr std::size_t kMaxSignatureBytes = 1024;

// The user's cache folder for the updater: $XDG_CACHE_HOME/brelmox, else ~/.cache/brelmox
// (cache_folder_posix.cpp); %LOCALAPPDATA%\Brelmox Updater\cache on Windows
// (cache_folder_windows.cpp). Throws CliError when the system names none.
std::filesystem::path UserCacheFolder();

struct KeptCatalog {
  std::vector<std::uint8_t> catalog;
  std::vector<std::uint8_t> signature;
  std::chrono::system_clock::duration age{};  // since it was fetched
};

class CatalogCache {
 public:
  explicit CatalogCache(std::filesystem::path root) : root_(std::move(root)) {}

  // The catalog last believed from `url`, if one is kept.
  std::optional<KeptCatalog> Catalog(const std::string& url) const;
  void KeepCatalog(const std::string& url, const std::vector<std::uint8_t>& catalog,
                   const std::vector<std::uint8_t>& signature) const;

  // The highest serial believed under the keys named by `realm` ("maker", or the fingerprint
  // of a key file); 0 when none.
  std::uint64_t HighestSerial(const std::string& realm) const;
  void RaiseSerial(const std::string& realm, std::uint64_t serial) const;

  // Where the image with this SHA-256 is, or is to be, kept.
  std::filesystem::path ImagePath(const std::string& sha256) const;
  std::optional<std::vector<std::uint8_t>> Image(const std::string& sha256) const;
  void KeepImage(const std::string& sha256, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path CatalogPath(const std::string& url, const char* suffix) const;
  std::filesystem::path root_;
};

}  // namespace brelmox::cli
