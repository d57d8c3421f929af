// SPDX-License-Identifier: MIT
#pragma once
// `brelmox catalog`: the maker's signed list of firmware, shown and fetched
// (cmd_catalog.cpp), and made and signed by the maker (cmd_catalog_make.cpp).

#include <cstdint>
#include <optional>
#include <string>

#include "cli/catalog/catalog_source.h"
#include "cli/commands/commands.h"
#include "cli/system/cli_io.h"
#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

struct CatalogOptions {
  CatalogSourceOptions source;
  std::optional<std::string> fetch;  // --fetch MODEL
  bool json = false;
};
int RunCatalog(const CatalogOptions& options, CliIo& io, HidPlatform& platform);

// `update --latest` for one device: the file of the newest image for the model of the devices
// present (those named by --device), fetched and proven. Throws CliError when they are of
// several models, or the catalog offers nothing for theirs.
std::string LatestFileForDevice(const UpdateOptions& options, CliIo& io, HidPlatform& platform);

// `station --latest MODEL`: the file of the newest image for MODEL, fetched once at the start.
std::string LatestFileForModel(const CatalogSourceOptions& options, const std::string& model,
                               bool json, CliIo& io);

struct CatalogMakeOptions {
  std::string folder;
  std::string key;                      // the maker's private key file (PEM)
  std::optional<std::uint64_t> serial;  // unset: one above the folder's catalog, else 1
};
int RunCatalogMake(const CatalogMakeOptions& options, CliIo& io);

}  // namespace brelmox::cli
