// SPDX-License-Identifier: MIT
#include "image/firmware_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <new>

#include "image/file_name.h"
#include "protocol/byte_order.h"
#include "protocol/crc32.h"
#include "protocol/packets.h"

namespace brelmox {
namespace {

constexpr std::uint64_t kLargestPayload = std::uint64_t{kMaxTransferPages} * kPageSize;
// No file longer than this can be an image the transfer carries, whatever its layout.
constexpr std::uint64_t kLargestImageFile = kNormalisedHeaderSize + kLargestPayload;

// The refusal that a file's length alone decides, in the loader's order; none for a length
// that may belong to an image. A length of 4 GiB or more does not fit the loader's 32-bit
// counts, so it is refused before anything is read or allocated.
std::optional<ImageRefusal> RefusalForLength(std::uint64_t length) {
  if (length > 0xFFFFFFFFu) return ImageRefusal::kTooLarge;
  if (length % 4 != 0) return ImageRefusal::kBadLength;
  if (length < kShortestHeader) return ImageRefusal::kShorterThanHeader;
  if (length > kLargestImageFile) return ImageRefusal::kTooManyPages;
  return std::nullopt;
}

// The format tag: the text from offset 4 up to its first NUL, at most 8 bytes.
std::string_view FormatTagOf(std::span<const std::uint8_t> file) {
  return FieldText(file.data(), kFormatTagOffset, kFormatTagSize);
}

void BeginLoad(FirmwareImage& image) {
  image.compatible = false;
  image.payload.reset();
}

// Refuses the file of this length; what the record holds stays as BeginLoad left it.
LoadVerdict Refuse(ImageRefusal reason, std::uint64_t fileLength) {
  LoadVerdict verdict;
  verdict.kind = LoadVerdict::Kind::kRefused;
  verdict.reason = reason;
  verdict.fileLength = fileLength;
  // A length below the shortest header is refused before a format tag is read.
  if (reason == ImageRefusal::kShorterThanHeader) verdict.headerLength = kShortestHeader;
  return verdict;
}

}  // namespace

LoadVerdict SelectImageFile(FirmwareImage& image, std::string_view path,
                            const LoadContext& context) {
  image.path = path;
  return LoadImageFile(image, context);
}

LoadVerdict LoadImageFile(FirmwareImage& image, const LoadContext& context) {
  BeginLoad(image);
  const std::filesystem::path path = PathOfFileName(image.path);
  // Only a regular file can be an image; checking first also keeps a named pipe or a device
  // node from blocking the open or the read.
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return LoadImageStream(image, in, context);
}

std::optional<LoadVerdict> RefuseByLength(FirmwareImage& image, std::uint64_t length) {
  const std::optional<ImageRefusal> refusal = RefusalForLength(length);
  if (!refusal) return std::nullopt;
  BeginLoad(image);
  return Refuse(*refusal, length);
}

LoadVerdict LoadImageStream(FirmwareImage& image, std::istream& in, const LoadContext& context,
                            const LoadMemory& memory) {
  BeginLoad(image);
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  in.seekg(0, std::ios::beg);
  if (end < 0 || !in) return Refuse(ImageRefusal::kReadError, 0);
  const auto length = static_cast<std::uint64_t>(end);
  if (auto refusal = RefusalForLength(length)) return Refuse(*refusal, length);
  try {
    std::vector<std::uint8_t> file = memory.Take(static_cast<std::size_t>(end));
    in.read(reinterpret_cast<char*>(file.data()), end);
    if (in.bad()) return Refuse(ImageRefusal::kReadError, length);
    // A file that shrank since its length was taken is loaded as it now is.
    file.resize(static_cast<std::size_t>(in.gcount()));
    return LoadImageBytes(image, file, context);
  } catch (const std::bad_alloc&) {
    image.compatible = false;
    return Refuse(ImageRefusal::kOutOfMemory, length);
  }
}

LoadVerdict LoadImageBytes(FirmwareImage& image, std::span<const std::uint8_t> file,
                           const LoadContext& context) {
  BeginLoad(image);
  if (auto refusal = RefusalForLength(file.size())) return Refuse(*refusal, file.size());
  const std::uint32_t length = static_cast<std::uint32_t>(file.size());
  const std::uint8_t headerLength = HeaderLengthOf(file);
  if (length < headerLength) {
    LoadVerdict verdict = Refuse(ImageRefusal::kShorterThanHeader, length);
    verdict.headerLength = headerLength;
    return verdict;
  }
  const std::uint32_t payloadSize = length - headerLength;
  if (payloadSize > kLargestPayload) return Refuse(ImageRefusal::kTooManyPages, length);

  // The header and the payload are replaced before the CRC test, so a rejected file leaves
  // them behind; everything the window shows changes only after the test has passed.
  ParseImageHeader(image, file);
  image.payloadSize = payloadSize;
  const std::uint32_t pages = (payloadSize + image.pageSize - 1) / image.pageSize;
  const std::uint32_t filledSize = pages * image.pageSize;
  image.payload.emplace(filledSize, kPageFill);
  std::copy(file.begin() + headerLength, file.end(), image.payload->begin());

  const std::uint32_t computed = Crc32WordsLe(file.data() + kStoredCrcSize, (length - 4) / 4);
  const std::uint32_t stored = ReadLe32(image.header.data());
  if (computed != stored) {
    LoadVerdict verdict = Refuse(ImageRefusal::kBadCrc, length);
    verdict.storedCrc = stored;
    verdict.computedCrc = computed;
    return verdict;
  }

  image.compatible = MatchImage(image, context.device, context.mode);
  // With a device present the AND rule alone decides, so an image in no row of the table
  // passes here; the next button refresh applies the full match again.
  if (context.device.connected) {
    image.compatible = CodesFit(image.modelCode, context.device.modelCode);
  }
  image.totalPackets = static_cast<std::uint16_t>(pages * image.packetsPerPage);
  LoadVerdict verdict;
  verdict.kind = LoadVerdict::Kind::kLoaded;
  verdict.fileLength = length;
  verdict.firmwareText = image.firmwareText;
  verdict.fits = image.compatible;
  return verdict;
}

std::uint8_t HeaderLengthOf(std::span<const std::uint8_t> file) {
  return LayoutForTag(FormatTagOf(file)).headerLength;
}

void ParseImageHeader(FirmwareImage& image, std::span<const std::uint8_t> file) {
  const ImageLayout layout = LayoutForTag(FormatTagOf(file));
  const auto name = file.begin() + kNameOffset;
  const auto version = name + layout.nameSize;
  image.header.fill(0);
  std::copy(file.begin(), name, image.header.begin());
  std::copy(name, version, image.header.begin() + kNameOffset);
  std::copy(version, version + layout.versionSize, image.header.begin() + kVersionSlotOffset);
  image.headerLength = layout.headerLength;
}

bool MatchImage(FirmwareImage& image, const DeviceIdentity& device, ProtocolMode& mode) {
  const auto slot = [&image](std::size_t offset) {
    return std::string_view(reinterpret_cast<const char*>(image.header.data()) + offset, kSlotSize);
  };
  MatchOutput out;
  const bool fits = MatchImage({.nameSlot = slot(kNameOffset),
                                .versionSlot = slot(kVersionSlotOffset),
                                .deviceProduct = device.product,
                                .deviceModelCode = device.modelCode},
                               out);
  image.name = std::move(out.name);
  image.firmwareText = std::move(out.firmwareText);
  image.modelCode = out.modelCode;
  mode = out.mode;
  return fits;
}

}  // namespace brelmox
