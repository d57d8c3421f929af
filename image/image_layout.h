// SPDX-License-Identifier: MIT
#pragma once
// Where the fields of an image file's header lie. The format tag at offset 4 chooses one of
// three layouts; the loader and the writer both take it from here.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace brelmox {

inline constexpr std::size_t kStoredCrcSize = 4;
inline constexpr std::size_t kFormatTagOffset = 4;
inline constexpr std::size_t kFormatTagSize = 8;
inline constexpr std::size_t kNameOffset = 12;
// The header as the record keeps it: the name and the version each in a 32-byte slot.
inline constexpr std::size_t kSlotSize = 32;
inline constexpr std::size_t kVersionSlotOffset = kNameOffset + kSlotSize;
inline constexpr std::size_t kNormalisedHeaderSize = kVersionSlotOffset + kSlotSize;
// The shortest header; no shorter file is an image.
inline constexpr std::size_t kShortestHeader = 28;

// The text of a zero-padded header field: up to its first NUL byte or the end of the field.
constexpr std::string_view FieldText(std::string_view field) {
  return field.substr(0, field.find('\0'));
}

// The field of `size` bytes at `offset` of a header or file, as text; the caller has checked
// that it lies within `bytes`.
inline std::string_view FieldText(const std::uint8_t* bytes, std::size_t offset, std::size_t size) {
  return FieldText(std::string_view(reinterpret_cast<const char*>(bytes) + offset, size));
}

struct ImageLayout {
  std::uint8_t nameSize;
  std::uint8_t versionSize;
  std::uint8_t headerLength;
};

// The layout a format tag selects. `tag` is the text up to its first NUL: exactly "0.2" and
// exactly "0.3" have layouts of their own, anything else (an empty tag too) the widest one.
constexpr ImageLayout LayoutForTag(std::string_view tag) {
  if (tag == "0.2") return {8, 8, 28};
  if (tag == "0.3") return {32, 8, 52};
  return {32, 32, 76};
}

}  // namespace brelmox
