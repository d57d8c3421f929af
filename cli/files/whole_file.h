// SPDX-License-Identifier: MIT
#pragma once
// Files read and written whole. A file is written under a temporary name beside it and then
// renamed over the old one, so a crash or Ctrl-C leaves the old file or the new, never a part.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brelmox::cli {

// The file's bytes, read no further than `maxBytes`; nullopt when it cannot be opened or read,
// or is larger, with why in `why` (when not null): "larger than N bytes", or the system's words.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::filesystem::path& path,
                                                       std::uintmax_t maxBytes = UINTMAX_MAX,
                                                       std::string* why = nullptr);

// Makes the folder if need be. Throws CliError(kExitFailure) when the file cannot be written.
void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

}  // namespace brelmox::cli
