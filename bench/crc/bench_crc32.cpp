// Throughput of the CRC forms over a buffer the size of a large firmware image, next to the
// bit-by-bit definition and a widely used table-driven peer in the same run.

#include <benchmark/benchmark.h>

#include <boost/crc.hpp>
#include <random>
#include <vector>

#include "protocol/crc32.h"
#include "protocol/crc32_engine.h"

namespace brelmox {
namespace {

constexpr std::uint32_t kLength = 3'531'776;

const std::vector<std::uint8_t>& Buffer() {
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> bytes(kLength);
    std::mt19937 rng(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
  }();
  return buffer;
}

const std::vector<std::uint32_t>& Words() {
  static const std::vector<std::uint32_t> words = [] {
    const auto& bytes = Buffer();
    std::vector<std::uint32_t> out(kLength / 4);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = std::uint32_t{bytes[4 * i]} | (std::uint32_t{bytes[4 * i + 1]} << 8) |
               (std::uint32_t{bytes[4 * i + 2]} << 16) | (std::uint32_t{bytes[4 * i + 3]} << 24);
    }
    return out;
  }();
  return words;
}

// The word form as defined: bit by bit, one word at a time.
std::uint32_t BitwiseWords(const std::uint32_t* words, std::size_t count) {
  std::uint32_t reg = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i) {
    std::uint32_t w = words[i];
    for (int bit = 0; bit < 32; ++bit) {
      reg = ((reg ^ w) & 0x80000000u) != 0 ? (reg << 1) ^ kCrc32Polynomial : reg << 1;
      w <<= 1;
    }
  }
  return reg;
}

template <typename Fn>
void Run(benchmark::State& state, Fn fn) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kLength);
}

void BM_Crc32Bytes(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] { return Crc32Bytes(b.data(), kLength); });
}

void BM_Crc32Words(benchmark::State& state) {
  const auto& w = Words();
  Run(state, [&] { return Crc32Words(w.data(), kLength / 4); });
}

void BM_Crc32WordsLe(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] { return Crc32WordsLe(b.data(), kLength / 4); });
}

// The portable tables alone, as on processors without carry-less multiplication.
void BM_Crc32BytesPortable(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] { return Crc32BytesWith(Crc32Engine::kPortable, b.data(), kLength); });
}

void BM_Crc32WordsPortable(benchmark::State& state) {
  const auto& w = Words();
  Run(state, [&] { return Crc32WordsWith(Crc32Engine::kPortable, w.data(), kLength / 4); });
}

void BM_Crc32WordsLePortable(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] { return Crc32WordsLeWith(Crc32Engine::kPortable, b.data(), kLength / 4); });
}

void BM_BitwiseWordsReference(benchmark::State& state) {
  const auto& w = Words();
  Run(state, [&] { return BitwiseWords(w.data(), w.size()); });
}

void BM_BoostCrcOptimal(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] {
    boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false> crc;
    crc.process_bytes(b.data(), b.size());
    return crc.checksum();
  });
}

BENCHMARK(BM_Crc32Bytes);
BENCHMARK(BM_Crc32Words);
BENCHMARK(BM_Crc32WordsLe);
BENCHMARK(BM_Crc32BytesPortable);
BENCHMARK(BM_Crc32WordsPortable);
BENCHMARK(BM_Crc32WordsLePortable);
BENCHMARK(BM_BitwiseWordsReference);
BENCHMARK(BM_BoostCrcOptimal);

}  // namespace
}  // namespace brelmox

BENCHMARK_MAIN();
