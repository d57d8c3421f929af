// SPDX-License-Identifier: MIT
#include "cli/files/image_check.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "cli/files/input_file.h"
#include "cli/text/cli_error.h"
#include "image/file_name.h"
#include "protocol/byte_order.h"
#include "protocol/crc32.h"
#include "session/refusal_words.h"

namespace brelmox::cli {

namespace {

std::string TextField(const FirmwareImage& image, std::size_t offset, std::size_t size) {
  return std::string(FieldText(image.header.data(), offset, size));
}

}  // namespace

void RequireReadableFile(const std::string& file) {
  if (const Unreadable why = WhyUnreadable(file); why.code.has_value()) {
    throw CliError(kExitImageRefused, *why.code, file + ": " + why.text);
  }
}

FileCrcs ReadFileCrcs(const std::string& file) {
  std::ifstream in(PathOfFileName(file), std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                        std::istreambuf_iterator<char>()};
  FileCrcs crcs;
  if (bytes.size() < 4) return crcs;
  crcs.stored = ReadLe32(bytes.data());
  crcs.computed =
      Crc32WordsLe(bytes.data() + 4, static_cast<std::uint32_t>((bytes.size() - 4) / 4));
  return crcs;
}

std::string RefusalText(const std::string& file, const ImageRefusalFacts& refusal) {
  return file + ": " + std::string(MessageFor(refusal.reason)) + " (" + RefusalReason(refusal) +
         ")";
}

namespace {

// The checked image, or the refusal as an error.
void RequireLoaded(const std::string& file, const LoadVerdict& verdict, ImageUse use,
                   CheckedImage& checked) {
  switch (verdict.kind) {
    case LoadVerdict::Kind::kRefused:
      throw CliError(kExitImageRefused, RefusalErrorCode(verdict.reason),
                     RefusalText(file, RefusalFactsOf(file, verdict)));
    case LoadVerdict::Kind::kUnopened:
      // The loader ends silently on a file it cannot open; say so rather than go on without it.
      throw CliError(kExitImageRefused, file + ": cannot be read");
    case LoadVerdict::Kind::kLoaded:
      break;
  }
  if (use == ImageUse::kWrite && !HoldsFirmware(checked.image)) {
    throw CliError(kExitImageRefused, error_code::kNoFirmware,
                   RefusalText(file, {.path = file, .reason = ImageRefusal::kNoFirmware}));
  }
  checked.firmwareText = verdict.firmwareText;
}

}  // namespace

bool HoldsFirmware(const FirmwareImage& image) {
  return image.totalPackets > 0;
}

CheckedImage LoadImageOrThrow(const std::string& file, ImageUse use) {
  RequireReadableFile(file);
  CheckedImage checked;
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity noDevice;
  RequireLoaded(file, SelectImageFile(checked.image, file, {.mode = mode, .device = noDevice}), use,
                checked);
  return checked;
}

KeptImage LoadKeptImageOrThrow(const std::string& file) {
  RequireReadableFile(file);
  KeptImage kept;
  std::ifstream in(PathOfFileName(file), std::ios::binary);
  kept.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw CliError(kExitImageRefused, file + ": cannot be read (" + std::strerror(errno) + ")");
  }
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity noDevice;
  kept.checked.image.path = file;
  RequireLoaded(file,
                LoadImageBytes(kept.checked.image, kept.bytes, {.mode = mode, .device = noDevice}),
                ImageUse::kWrite, kept.checked);
  return kept;
}

std::string FormatTagOf(const FirmwareImage& image) {
  return TextField(image, kFormatTagOffset, kFormatTagSize);
}

std::string VersionTextOf(const FirmwareImage& image) {
  return TextField(image, kVersionSlotOffset, kSlotSize);
}

bool ImageFitsDevice(const FirmwareImage& image, std::string_view upperProduct,
                     ModelCode deviceCode, ProtocolMode* mode) {
  FirmwareImage copy = image;
  ProtocolMode chosen = ProtocolMode::kV;
  const DeviceIdentity identity{
      .connected = true, .product = std::string(upperProduct), .modelCode = deviceCode};
  const bool fits = MatchImage(copy, identity, chosen);
  if (mode != nullptr) *mode = chosen;
  return fits;
}

}  // namespace brelmox::cli
