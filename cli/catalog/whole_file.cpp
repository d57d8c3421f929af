// SPDX-License-Identifier: MIT
#include "cli/catalog/whole_file.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace fs = std::filesystem;

// Reads and writes files in one piece, giving no value when a read fails or passes the limit, and
// replacing a file only once its new contents are fully written beside it.
std::optional<std::vector<std::uint8_t>> ReadWholeFile(const fs::path& path,
                                                       std::uintmax_t maxBytes) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  if (error || size > maxBytes) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  // The size is checked again because the file may have grown since it was asked for.
  if (in.bad() || bytes.size() > maxBytes) return std::nullopt;
  return bytes;
}

void WriteWholeFile(const fs::path& path, std::string_view bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  // In the same directory as the target, so the rename stays within one file system.
  const fs::path partial = fs::path(path).concat(".partial");
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in the stream's
    // state.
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
