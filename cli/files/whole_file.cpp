// SPDX-License-Identifier: MIT
#include "cli/files/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace fs = std::filesystem;

// Reads a file into memory up to a size limit, and replaces a file by writing a partial one beside
// it and renaming that into place. The two functions share no state and report failure
// differently: the reader returns nullopt with an optional reason, the writer throws and tries to
// remove its partial file.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path,
                                                       std::uintmax_t maxBytes, std::string* why) {
  const auto refuse = [why](std::string text) -> std::optional<std::vector<std::uint8_t>> {
    if (why != nullptr) *why = std::move(text);
    return std::nullopt;
  };
  const auto tooLarge = [&] {
    return refuse("larger than " + std::to_string(maxBytes) + " bytes");
  };
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error) return refuse(error.message());
  if (size > maxBytes) return tooLarge();
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(std::strerror(errno));
  // Read in pieces, never beyond the limit: a file that grows meanwhile is not read without end.
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  char chunk[64 * 1024];
  // The last piece is usually short, which makes the read false though bytes arrived: 100,000
  // bytes come as 65,536 and then 34,464, and gcount keeps the second piece.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    // Subtracting cannot wrap, as bytes never outgrows maxBytes; adding could, with the default
    // limit of UINTMAX_MAX.
    if (got > maxBytes - bytes.size()) return tooLarge();
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (in.bad()) return refuse(std::strerror(errno));
  return bytes;
}

void WriteWholeFile(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  // An error here is left to the open below, which fails if the folder is missing.
  fs::create_directories(path.parent_path(), error);
  const fs::path partial = fs::path(path).concat(".partial");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a late write error shows in the test below, before the rename
    // replaces the old file.
    out.close();
    if (!out) {
      fs::remove(partial, error);
      throw CliError(kExitFailure, "cannot write " + path.string());
    }
  }
  fs::rename(partial, path, error);
  if (error) {
    fs::remove(partial, error);
    throw CliError(kExitFailure, "cannot write " + path.string() + " (" + error.message() + ")");
  }
}

}  // namespace brelmox::cli
