// SPDX-License-Identifier: MIT
#include "cli/image_check.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "cli/cli_error.h"
#include "cli/hex_text.h"
#include "image/file_name.h"
#include "protocol/byte_order.h"
#include "protocol/crc32.h"
#include "protocol/packets.h"

namespace brelmox::cli {

namespace {

namespace fs = std::filesystem;

// Loads a firmware image for the command line and turns failures into a CliError that names the
// file and the cause. LoadImageOrThrow checks the path first, then runs the loader with a default
// device identity; when the loader refuses, RefusalText goes back to the file for the length or
// the CRCs it quotes. The remaining functions work on an image already loaded: two cut text fields
// out of its header, and ImageFitsDevice matches it against one device.
std::string TextField(const FirmwareImage& image, std::size_t offset, std::size_t size) {
  return std::string(FieldText(image.header.data(), offset, size));
}

}  // namespace

void RequireReadableFile(const std::string& file) {
  std::error_code error;
  const fs::path path = PathOfFileName(file);
  const fs::file_status status = fs::status(path, error);
  if (!fs::exists(status)) throw CliError(kExitImageRefused, file + ": no such file");
  // Tested before the open, because some systems let a folder be opened for reading.
  if (!fs::is_regular_file(status)) throw CliError(kExitImageRefused, file + ": not a file");
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    throw CliError(kExitImageRefused, file + ": cannot be read (" + std::strerror(errno) + ")");
  }
}

FileCrcs ReadFileCrcs(const std::string& file) {
  std::ifstream in(PathOfFileName(file), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  FileCrcs crcs;
  // Too short to hold a stored CRC, as is a file that could not be opened: the result stays as
  // constructed.
  if (bytes.size() < 4) return crcs;
  // The stored CRC is the first four bytes, low byte first, and the computed one covers the 32-bit
  // words after it: a file of 20 bytes has (20 - 4) / 4 = 4 words.
  crcs.stored = ReadLe32(bytes.data());
  crcs.computed =
      Crc32WordsLe(bytes.data() + 4, static_cast<std::uint32_t>((bytes.size() - 4) / 4));
  return crcs;
}

// Keeps the loader's message and adds the cause in brackets. The branches compare the message's
// text, so a message without a branch of its own gets the general last one.
std::string RefusalText(const std::string& file, std::string_view message) {
  std::string why;
  if (message == image_message::kBadLength) {
    std::error_code error;
    why = "its length, " + std::to_string(fs::file_size(PathOfFileName(file), error)) +
          " bytes, is not a multiple of 4";
  } else if (message == image_message::kBadCrc) {
    const FileCrcs crcs = ReadFileCrcs(file);
    why = "its stored CRC " + Hex(crcs.stored, 8) + " differs from the CRC of its contents " +
          Hex(crcs.computed, 8) + ": the file is damaged or was changed";
  } else if (message == image_message::kShorterThanHeader) {
    why = "it is shorter than the header its format tag selects";
  } else if (message == image_message::kTooManyPages) {
    why = "it holds more than " + std::to_string(kMaxTransferPages) +
          " pages, more than an update can carry";
  } else if (message == image_message::kTooLarge) {
    why = "it is 4 GiB or larger";
  } else {
    why = "the loader refused it";
  }
  return file + ": " + std::string(message) + " (" + why + ")";
}

CheckedImage LoadImageOrThrow(const std::string& file) {
  RequireReadableFile(file);
  CheckedImage checked;
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity noDevice;
  const LoadVerdict verdict =
      SelectImageFile(checked.image, file, {.mode = mode, .device = noDevice});
  switch (verdict.kind) {
    case LoadVerdict::Kind::kRefused:
      throw CliError(kExitImageRefused, RefusalText(file, verdict.refusal));
    case LoadVerdict::Kind::kUnopened:
      // The loader ends silently on a file it cannot open; say so rather than go on without it.
      throw CliError(kExitImageRefused, file + ": cannot be read");
    case LoadVerdict::Kind::kLoaded:
      break;
  }
  checked.firmwareText = verdict.firmwareText;
  return checked;
}

std::string FormatTagOf(const FirmwareImage& image) {
  return TextField(image, kFormatTagOffset, kFormatTagSize);
}

std::string VersionTextOf(const FirmwareImage& image) {
  return TextField(image, kVersionSlotOffset, kSlotSize);
}

bool ImageFitsDevice(const FirmwareImage& image, std::string_view upperProduct,
                     ModelCode deviceCode, ProtocolMode* mode) {
  // Matched on a copy, so the caller's image stays as it was.
  FirmwareImage copy = image;
  ProtocolMode chosen = ProtocolMode::kV;
  const DeviceIdentity identity{
      .connected = true, .product = std::string(upperProduct), .modelCode = deviceCode};
  const bool fits = MatchImage(copy, identity, chosen);
  // Set whether or not the image fits; it means something to the caller only together with a true
  // result.
  if (mode != nullptr) *mode = chosen;
  return fits;
}

}  // namespace brelmox::cli
