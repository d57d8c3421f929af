// SPDX-License-Identifier: MIT
#include "protocol/crc32.h"

#include <cstddef>

#include "protocol/byte_order.h"
#include "protocol/crc32_engine.h"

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
      // Moves the entry one zero byte further: shift out the top byte and add its table value. For
      // k = 1, i = 1: 0x04C11DB7 becomes 0xC11DB700 ^ Crc32Table[4], which is 0xD219C1DC.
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
  // Four bytes per following word. With wordsAfter = 3 the base is 12, so the top byte, with 15
  // bytes still behind it, uses table 15 and the lowest byte table 12.
  const int base = 4 * wordsAfter;
  return t[base + 3][word >> 24] ^ t[base + 2][(word >> 16) & 0xFF] ^
         t[base + 1][(word >> 8) & 0xFF] ^ t[base][word & 0xFF];
}

// Feeds `count` words, each from its most significant byte down, into the register.
template <typename LoadWord>
std::uint32_t FeedLoaded(std::uint32_t reg, std::size_t count, LoadWord load) {
  std::size_t i = 0;
  // i never exceeds count, so the unsigned difference cannot wrap. The register is 32 bits wide
  // and so is mixed into the first word of the four; the other three enter as loaded.
  for (; count - i >= 4; i += 4) {
    reg = Lookup(reg ^ load(i), 3) ^ Lookup(load(i + 1), 2) ^ Lookup(load(i + 2), 1) ^
          Lookup(load(i + 3), 0);
  }
  // The remaining zero to three words go one at a time.
  for (; i < count; ++i) {
    reg = Lookup(reg ^ load(i), 0);
  }
  return reg;
}

// Bytes are widened before the shift, since a byte promoted to int could be shifted into the sign
// bit.
inline std::uint32_t LoadBe32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

// A null result tells the callers to do the whole input with the tables.
crc32_detail::FoldBlocksFn FoldFor(Crc32Engine engine) {
  return engine == Crc32Engine::kCarrylessMultiply ? crc32_detail::CarrylessFold() : nullptr;
}

constexpr std::uint32_t kInitial = 0xFFFFFFFFu;

}  // namespace

namespace crc32_detail {

std::uint32_t FeedWords(std::uint32_t reg, const std::uint32_t* words, std::uint32_t count) {
  return FeedLoaded(reg, count, [words](std::size_t i) { return words[i]; });
}

}  // namespace crc32_detail

bool Crc32EngineAvailable(Crc32Engine engine) {
  return engine == Crc32Engine::kPortable || FoldFor(engine) != nullptr;
}

std::uint32_t Crc32BytesWith(Crc32Engine engine, const std::uint8_t* data, std::uint32_t length) {
  std::uint32_t reg = kInitial;
  std::uint32_t done = 0;
  if (const auto fold = FoldFor(engine)) {
    // The fold takes whole 16-byte blocks and returns an ordinary register, so the table code can
    // carry on from it. For 39 bytes it takes 32, then one word and three single bytes follow.
    reg = fold(reg, data, length / 16, crc32_detail::BlockOrder::kBytes);
    done = length / 16 * 16;
  }
  const std::uint8_t* rest = data + done;
  const std::uint32_t wordCount = (length - done) / 4;
  reg = FeedLoaded(reg, wordCount, [rest](std::size_t i) { return LoadBe32(rest + 4 * i); });
  for (std::uint32_t i = done + 4 * wordCount; i < length; ++i) {
    reg = (reg << 8) ^ Crc32Table[(reg >> 24) ^ data[i]];
  }
  // The final inversion of the byte form; with no input it turns the initial value into 0.
  return reg ^ 0xFFFFFFFFu;
}

std::uint32_t Crc32WordsLeWith(Crc32Engine engine, const std::uint8_t* bytes,
                               std::uint32_t wordCount) {
  std::uint32_t reg = kInitial;
  std::uint32_t done = 0;
  if (const auto fold = FoldFor(engine)) {
    reg = fold(reg, bytes, wordCount / 4, crc32_detail::BlockOrder::kLittleEndianWords);
    // Counted in words here, not bytes: of 15 words the fold takes 12 and leaves three, which
    // start at byte 48.
    done = wordCount / 4 * 4;
  }
  const std::uint8_t* rest = bytes + 4 * done;
  return FeedLoaded(reg, wordCount - done,
                    [rest](std::size_t i) { return ReadLe32(rest + 4 * i); });
}

std::uint32_t Crc32WordsWith(Crc32Engine engine, const std::uint32_t* words, std::uint32_t count) {
  if (FoldFor(engine) != nullptr) {
    // The folding path exists only on x86, whose words are stored little-endian.
    return Crc32WordsLeWith(engine, reinterpret_cast<const std::uint8_t*>(words), count);
  }
  return crc32_detail::FeedWords(kInitial, words, count);
}

std::uint32_t Crc32Bytes(const std::uint8_t* data, std::uint32_t length) {
  // Naming the folding engine is no requirement: where FoldFor gives null, the tables do the work.
  return Crc32BytesWith(Crc32Engine::kCarrylessMultiply, data, length);
}

std::uint32_t Crc32Words(const std::uint32_t* words, std::uint32_t count) {
  return Crc32WordsWith(Crc32Engine::kCarrylessMultiply, words, count);
}

std::uint32_t Crc32WordsLe(const std::uint8_t* bytes, std::uint32_t wordCount) {
  return Crc32WordsLeWith(Crc32Engine::kCarrylessMultiply, bytes, wordCount);
}

}  // namespace brelmox
