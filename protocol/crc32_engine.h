// SPDX-License-Identifier: MIT
#pragma once
// The implementations behind the CRC forms of crc32.h: a portable slicing-table path and, on x86
// processors that have carry-less multiplication, a folding path. The public functions take the
// fastest one present; tests and the benchmark name each explicitly.

#include <cstddef>
#include <cstdint>

namespace brelmox {

enum class Crc32Engine {
  kPortable,
  kCarrylessMultiply,  // falls back to kPortable where the processor lacks it
};

bool Crc32EngineAvailable(Crc32Engine engine);

std::uint32_t Crc32BytesWith(Crc32Engine engine, const std::uint8_t* data, std::uint32_t length);
std::uint32_t Crc32WordsWith(Crc32Engine engine, const std::uint32_t* words, std::uint32_t count);
std::uint32_t Crc32WordsLeWith(Crc32Engine engine, const std::uint8_t* bytes,
                               std::uint32_t wordCount);

namespace crc32_detail {

// How the bytes of a 16-byte block enter the register: in order, or as four little-endian words
// each taken from its most significant byte down.
enum class BlockOrder { kBytes, kLittleEndianWords };

// Advances the register over `blockCount` 16-byte blocks and returns it (no final inversion).
using FoldBlocksFn = std::uint32_t (*)(std::uint32_t reg, const std::uint8_t* data,
                                       std::size_t blockCount, BlockOrder order);

// The carry-less multiply folding, or nullptr when this processor cannot run it.
FoldBlocksFn CarrylessFold();

// Advances the register over `count` words, each from its most significant byte down.
std::uint32_t FeedWords(std::uint32_t reg, const std::uint32_t* words, std::uint32_t count);

}  // namespace crc32_detail
}  // namespace brelmox
