// SPDX-License-Identifier: MIT
// Carry-less multiply folding for the most-significant-bit-first CRC over 0x04C11DB7.
//
// Each 16-byte block is loaded as a 128-bit polynomial whose first stream bit is the x^127
// coefficient. The running value X stays congruent (mod P) to everything fed so far; a further
// block D gives X * x^128 + D, where X * x^128 = Xhi * x^192 + Xlo * x^128 and both powers are
// replaced by their 32-bit remainders mod P, so every product fits in 128 bits. Four lanes run
// side by side over 64-byte strides (powers x^576 and x^512), then merge. At the end the register
// is X * x^32 mod P, which the portable tables give by feeding X's four words into a zero
// register.

#include <immintrin.h>

#include "protocol/crc32.h"
#include "protocol/crc32_engine.h"

namespace brelmox::crc32_detail {
namespace {

// x^n mod P, as the 32 low coefficients.
constexpr std::uint32_t PowerModP(unsigned n) {
  std::uint32_t r = 1;
  for (unsigned i = 0; i < n; ++i) {
    r = (r & 0x80000000u) != 0 ? (r << 1) ^ kCrc32Polynomial : r << 1;
  }
  return r;
}

constexpr std::uint64_t kFold128Lo = PowerModP(128);
constexpr std::uint64_t kFold128Hi = PowerModP(192);
constexpr std::uint64_t kFold512Lo = PowerModP(512);
constexpr std::uint64_t kFold512Hi = PowerModP(576);

#define BRELMOX_CLMUL_TARGET __attribute__((target("pclmul,ssse3")))

BRELMOX_CLMUL_TARGET inline __m128i Load(const std::uint8_t* p, BlockOrder order) {
  const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  if (order == BlockOrder::kBytes) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(raw, reverse);
  }
  return _mm_shuffle_epi32(raw, 0x1B);  // word 0 becomes the top word
}

// x * x^(distance) + next, with `k` holding {x^distance, x^(distance + 64)} mod P.
BRELMOX_CLMUL_TARGET inline __m128i Fold(__m128i x, __m128i k, __m128i next) {
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

BRELMOX_CLMUL_TARGET std::uint32_t FoldBlocks(std::uint32_t reg, const std::uint8_t* data,
                                              std::size_t blockCount, BlockOrder order) {
  if (blockCount == 0) {
    return reg;
  }
  const __m128i k128 = _mm_set_epi64x(kFold128Hi, kFold128Lo);
  // The register so far enters as the first 32 stream bits.
  __m128i x = _mm_xor_si128(Load(data, order), _mm_set_epi32(static_cast<int>(reg), 0, 0, 0));
  std::size_t block = 1;
  if (blockCount >= 4) {
    const __m128i k512 = _mm_set_epi64x(kFold512Hi, kFold512Lo);
    __m128i x1 = Load(data + 16, order);
    __m128i x2 = Load(data + 32, order);
    __m128i x3 = Load(data + 48, order);
    for (block = 4; blockCount - block >= 4; block += 4) {
      const std::uint8_t* p = data + 16 * block;
      x = Fold(x, k512, Load(p, order));
      x1 = Fold(x1, k512, Load(p + 16, order));
      x2 = Fold(x2, k512, Load(p + 32, order));
      x3 = Fold(x3, k512, Load(p + 48, order));
    }
    x = Fold(Fold(Fold(x, k128, x1), k128, x2), k128, x3);
  }
  for (; block < blockCount; ++block) {
    x = Fold(x, k128, Load(data + 16 * block, order));
  }
  alignas(16) std::uint32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), x);
  const std::uint32_t words[4] = {lanes[3], lanes[2], lanes[1], lanes[0]};
  return FeedWords(0, words, 4);
}

}  // namespace

FoldBlocksFn CarrylessFold() {
  static const FoldBlocksFn fold = [] {
    __builtin_cpu_init();
    const bool present = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return present ? &FoldBlocks : nullptr;
  }();
  return fold;
}

}  // namespace brelmox::crc32_detail
