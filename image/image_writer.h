// SPDX-License-Identifier: MIT
#pragma once
// Builds image files: the loader's inverse. The command-line tool packs images with it and
// the tests make their fixtures with it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace brelmox {

struct ImageContents {
  // "0.2" and "0.3" choose the short layouts, anything else (up to 8 bytes) the widest one.
  std::string_view formatTag;
  std::string_view name;                  // up to 8 bytes in the "0.2" layout, else up to 32
  std::string_view version;               // up to 32 bytes in the widest layout, else up to 8
  std::span<const std::uint8_t> payload;  // a whole number of 32-bit words
};

// The bytes of the image file, its stored CRC included. Throws std::invalid_argument, saying
// which, for a text longer than its field or holding a NUL byte, a payload whose length is not
// a multiple of 4, or a file that would reach 4 GiB.
std::vector<std::uint8_t> BuildImageFile(const ImageContents& contents);

}  // namespace brelmox
