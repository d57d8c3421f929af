#include "protocol/crc32.h"

#include <cstddef>

namespace brelmox {
namespace {

// Slicing-by-16: table k advances a byte through k further zero bytes, so sixteen lookups
// consume four words at once.
constexpr int kSlices = 16;
using SliceTables = std::array<std::array<std::uint32_t, 256>, kSlices>;

constexpr SliceTables MakeSliceTables() {
  SliceTables tables{};
  tables[0] = Crc32Table;
  for (int k = 1; k < kSlices; ++k) {
    for (std::size_t i = 0; i < 256; ++i) {
      const std::uint32_t prev = tables[k - 1][i];
      tables[k][i] = (prev << 8) ^ Crc32Table[prev >> 24];
    }
  }
  return tables;
}

constexpr SliceTables kSliceTables = MakeSliceTables();

// The register contribution of one word (most significant byte first) that is followed by
// `wordsAfter` more words in the same step.
inline std::uint32_t Lookup(std::uint32_t word, int wordsAfter) {
  const auto& t = kSliceTables;
  const int base = 4 * wordsAfter;
  return t[base + 3][word >> 24] ^ t[base + 2][(word >> 16) & 0xFF] ^
         t[base + 1][(word >> 8) & 0xFF] ^ t[base][word & 0xFF];
}

// Feeds `count` words, each from its most significant byte down, into the register.
template <typename LoadWord>
std::uint32_t FeedWords(std::uint32_t reg, std::uint32_t count, LoadWord load) {
  std::uint32_t i = 0;
  for (; count - i >= 4; i += 4) {
    reg = Lookup(reg ^ load(i), 3) ^ Lookup(load(i + 1), 2) ^ Lookup(load(i + 2), 1) ^
          Lookup(load(i + 3), 0);
  }
  for (; i < count; ++i) {
    reg = Lookup(reg ^ load(i), 0);
  }
  return reg;
}

inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

inline std::uint32_t LoadLe32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

}  // namespace

std::uint32_t Crc32Bytes(const std::uint8_t* data, std::uint32_t length) {
  const std::uint32_t wordCount = length / 4;
  std::uint32_t reg =
      FeedWords(0xFFFFFFFFu, wordCount, [data](std::uint32_t i) { return LoadBe32(data + 4 * i); });
  for (std::uint32_t i = 4 * wordCount; i < length; ++i) {
    reg = (reg << 8) ^ Crc32Table[(reg >> 24) ^ data[i]];
  }
  return reg ^ 0xFFFFFFFFu;
}

std::uint32_t Crc32Words(const std::uint32_t* words, std::uint32_t count) {
  return FeedWords(0xFFFFFFFFu, count, [words](std::uint32_t i) { return words[i]; });
}

std::uint32_t Crc32WordsLe(const std::uint8_t* bytes, std::uint32_t wordCount) {
  return FeedWords(0xFFFFFFFFu, wordCount,
                   [bytes](std::uint32_t i) { return LoadLe32(bytes + 4 * i); });
}

}  // namespace brelmox
