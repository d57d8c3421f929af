// SPDX-License-Identifier: MIT
#pragma once
// The options that say where the maker's list of firmware comes from and whom to believe, the
// same for `catalog`, `update --latest` and `station --latest`.

#include <CLI/CLI.hpp>

#include "cli/catalog/catalog_source.h"

namespace brelmox::cli {

class CatalogSourceFlags {
 public:
  // Adds --catalog, --trust-key, --ca-file and --timeout to `command`.
  void AddTo(CLI::App& command);
  // The options as parsed; only those given are set.
  CatalogSourceOptions Options() const;

 private:
  CatalogSourceOptions parsed_;
  std::string url_;
  std::string trustKey_;
  std::string caFile_;
  CLI::Option* urlOption_ = nullptr;
  CLI::Option* trustKeyOption_ = nullptr;
  CLI::Option* caFileOption_ = nullptr;
};

}  // namespace brelmox::cli
