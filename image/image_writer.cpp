// SPDX-License-Identifier: MIT
#include "image/image_writer.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "image/image_layout.h"
#include "protocol/crc32.h"

namespace brelmox {
namespace {

// Copies a text into its NUL-padded field; a text that would not read back the same is refused.
void PutField(std::vector<std::uint8_t>& file, std::size_t offset, std::size_t size,
              std::string_view text, std::string_view what) {
  // A text that fills its field exactly is accepted and leaves no NUL after it; FieldText then
  // stops at the end of the field.
  if (text.size() > size) {
    throw std::invalid_argument(std::string(what) + " is longer than its " + std::to_string(size) +
                                "-byte field");
  }
  if (text.find('\0') != std::string_view::npos) {
    throw std::invalid_argument(std::string(what) + " holds a NUL byte");
  }
  // Just the text's own bytes are written. The padding after it is the zeros the file buffer was
  // created with.
  std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(offset));
}

}  // namespace

std::vector<std::uint8_t> BuildImageFile(const ImageContents& contents) {
  // The header lengths 28, 52 and 76 are multiples of 4, so this check makes the whole file a
  // whole number of words, as the CRC needs.
  if (contents.payload.size() % 4 != 0) {
    throw std::invalid_argument("payload length is not a multiple of 4");
  }
  const ImageLayout layout = LayoutForTag(contents.formatTag);
  // Added in 64 bits, so the sum cannot wrap round before it is compared with the limit.
  const std::uint64_t length = std::uint64_t{layout.headerLength} + contents.payload.size();
  if (length > 0xFFFFFFFFu) throw std::invalid_argument("image file would reach 4 GiB");

  std::vector<std::uint8_t> file(static_cast<std::size_t>(length), 0);
  PutField(file, kFormatTagOffset, kFormatTagSize, contents.formatTag, "format tag");
  PutField(file, kNameOffset, layout.nameSize, contents.name, "model name");
  // The version follows the name field directly: at offset 20 for "0.2", at 44 for the other
  // layouts.
  PutField(file, kNameOffset + layout.nameSize, layout.versionSize, contents.version,
           "version text");
  std::copy(contents.payload.begin(), contents.payload.end(), file.begin() + layout.headerLength);

  // The CRC covers everything after its own four bytes, so it is taken once all fields and the
  // payload are in place. With "0.2" and an empty payload that is (28 - 4) / 4 = 6 words.
  const std::uint32_t crc = Crc32WordsLe(file.data() + kStoredCrcSize,
                                         static_cast<std::uint32_t>((length - kStoredCrcSize) / 4));
  // Lowest byte first: a CRC of 0x11223344 is stored as 44 33 22 11.
  for (std::size_t i = 0; i < kStoredCrcSize; ++i) {
    file[i] = static_cast<std::uint8_t>(crc >> (8 * i));
  }
  return file;
}

}  // namespace brelmox
