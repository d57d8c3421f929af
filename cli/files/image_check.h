// SPDX-License-Identifier: MIT
#pragma once
// Loads an image file the way the dialog's loader does and turns a refusal into an error
// that names the file and says in plain words what is wrong, with the loader's own text.

#include <string>
#include <string_view>
#include <vector>

#include "image/firmware_image.h"
#include "session/session_events.h"

namespace brelmox::cli {

struct CheckedImage {
  FirmwareImage image;
  std::string firmwareText;  // what the dialog shows for it
};

// What the image is loaded for: to be written into devices, or only to be shown.
enum class ImageUse { kWrite, kShow };

// Whether an image holds a page: writing one that holds none would change nothing in the device
// and still end "Updated successfully.".
bool HoldsFirmware(const FirmwareImage& image);

// Throws CliError(kExitImageRefused) when the file cannot be opened, the loader refuses it, or
// (to be written) it holds no firmware.
CheckedImage LoadImageOrThrow(const std::string& file, ImageUse use = ImageUse::kWrite);

// The file read once and checked from the bytes read, which are kept: what is written is what
// was checked, whatever happens to the file afterwards. Refused as LoadImageOrThrow refuses an
// image to be written.
struct KeptImage {
  CheckedImage checked;
  std::vector<std::uint8_t> bytes;
};
KeptImage LoadKeptImageOrThrow(const std::string& file);

// Throws CliError(kExitImageRefused) when the file cannot be opened for reading, saying why.
void RequireReadableFile(const std::string& file);

// The error text for a file that the loader refused: its message and, in parentheses, the
// reason in plain words from its facts.
std::string RefusalText(const std::string& file, const ImageRefusalFacts& refusal);

// Whether the image fits a device with this upper-cased product string and model code, by the
// loader's own rule, and the protocol mode its update would run in.
bool ImageFitsDevice(const FirmwareImage& image, std::string_view upperProduct,
                     ModelCode deviceCode, ProtocolMode* mode = nullptr);

// The stored and the computed whole-file CRC of the file, read afresh.
struct FileCrcs {
  std::uint32_t stored = 0;
  std::uint32_t computed = 0;
};
FileCrcs ReadFileCrcs(const std::string& file);

// The format tag and the version text as the header holds them (up to the first NUL).
std::string FormatTagOf(const FirmwareImage& image);
std::string VersionTextOf(const FirmwareImage& image);

}  // namespace brelmox::cli
