// SPDX-License-Identifier: MIT
// `brelmox pack`: makes an image file from a payload, with the right stored CRC.

#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "cli/commands/commands.h"
#include "cli/files/input_file.h"
#include "cli/files/output_path.h"
#include "cli/files/whole_file.h"
#include "cli/text/cli_error.h"
#include "cli/text/hex_text.h"
#include "cli/text/terminal_text.h"
#include "image/file_name.h"
#include "image/image_writer.h"
#include "protocol/byte_order.h"

namespace brelmox::cli {

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadPayload(const std::string& path) {
  if (const Unreadable why = WhyUnreadable(path); why.code.has_value()) {
    throw CliError(kExitFailure, *why.code, path + ": " + why.text);
  }
  const fs::path file = PathOfFileName(path);
  std::error_code error;
  // An image carries at most 1724 pages; anything far beyond that is a wrong file.
  constexpr std::uintmax_t kLargestPayload = 64u << 20;
  if (fs::file_size(file, error) > kLargestPayload) {
    throw CliError(kExitFailure, path + ": too large for a firmware payload");
  }
  std::string why;
  std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(file, kLargestPayload, &why);
  if (!bytes) throw CliError(kExitFailure, path + ": cannot be read (" + why + ")");
  if (bytes->empty()) {
    // An image of no page loads, and an update of it would write nothing and still succeed.
    throw CliError(kExitUsage, error_code::kEmptyPayload,
                   path + ": the payload is empty: an image of it would hold no firmware");
  }
  return std::move(*bytes);
}

// Writes next to OUT first and renames it into place, so that a failed write never leaves a
// half-written image under the name, and `--force` replaces the old file only when the new
// one is whole. The file next to it is a new one, never one that was there.
void WriteImage(const CheckedOutput& out, const std::vector<std::uint8_t>& bytes) {
  const std::string partial = out.Path() + ".partial";
  std::optional<std::string> failure;
  {
    OutputFile file;
    if (const auto why = file.Open(partial, OutputFile::Mode::kReplace, false)) {
      throw CliError(kExitFailure, partial + ": cannot be made (" + *why + ")");
    }
    failure = file.Write({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    if (!failure) failure = file.Sync();
  }
  std::error_code error;
  if (!failure) {
    fs::rename(PathOfFileName(partial), PathOfFileName(out.Path()), error);
    if (error) failure = error.message();
  }
  if (failure) {
    fs::remove(PathOfFileName(partial), error);
    throw CliError(kExitFailure, out.Path() + ": cannot be written (" + *failure + ")");
  }
}

}  // namespace

int RunPack(const PackOptions& options, CliIo& io) {
  const std::vector<std::uint8_t> payload = ReadPayload(options.payload);
  const CheckedOutput out(options.out, {.what = "the image", .force = options.force},
                          {{"the payload", options.payload}});
  // "wide" is any tag other than the two short ones; the file then carries an empty tag.
  const std::string tag = options.format == "wide" ? "" : options.format;
  std::vector<std::uint8_t> file;
  try {
    file = BuildImageFile(
        {.formatTag = tag, .name = options.model, .version = options.version, .payload = payload});
  } catch (const std::invalid_argument& error) {
    throw CliError(kExitUsage, "cannot pack " + options.out + ": " + error.what());
  }
  WriteImage(out, file);
  io.out << "Wrote " << TerminalText(options.out) << ": " << file.size() << " bytes, model \""
         << TerminalText(options.model) << "\", version \"" << TerminalText(options.version)
         << "\", stored CRC " << Hex(ReadLe32(file.data()), 8) << '\n'
         << std::flush;
  return kExitSuccess;
}

}  // namespace brelmox::cli
