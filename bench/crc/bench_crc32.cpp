// SPDX-License-Identifier: MIT
// Throughput of the CRC forms over a buffer the size of a large firmware image, next to the
// bit-by-bit definition and a widely used table-driven peer in the same run.

#include <benchmark/benchmark.h>

#include <boost/crc.hpp>
#include <random>
#include <vector>

#include "protocol/crc32.h"
#include "protocol/crc32_engine.h"
#include "rig/crc32_reference.h"

namespace brelmox {
namespace {

// Times several CRC routines over one shared input and reports bytes per second. Buffer fills the
// input on first use and Words regroups the same bytes into 32-bit words; both then live for the
// whole process. Each benchmark fetches its input first, then hands Run a lambda that makes one
// full pass. The length must stay a multiple of 4: the word forms take kLength / 4 = 882,944
// words, while Run counts kLength bytes for every form.
constexpr std::uint32_t kLength = 3'531'776;

const std::vector<std::uint8_t>& Buffer() {
  static const std::vector<std::uint8_t> buffer = [] {
    std::vector<std::uint8_t> bytes(kLength);
    // The fixed seed gives the same bytes in every run, so figures can be compared between runs.
    std::mt19937 rng(1);
    for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
    return bytes;
  }();
  return buffer;
}

const std::vector<std::uint32_t>& Words() {
  static const std::vector<std::uint32_t> words = LeWords(Buffer().data(), kLength / 4);
  return words;
}

template <typename Fn>
void Run(benchmark::State& state, Fn fn) {
  for (auto _ : state) {
    // Without this the compiler could drop a checksum whose result is unused.
    benchmark::DoNotOptimize(fn());
  }
  // The product needs 64 bits: 1,217 passes already exceed a 32-bit count.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kLength);
}

void BM_Crc32Bytes(benchmark::State& state) {
  // Fetched outside Run, so the first-use fill is not timed.
  const auto& b = Buffer();
  Run(state, [&] { return Crc32Bytes(b.data(), kLength); });
}

void BM_Crc32Words(benchmark::State& state) {
  const auto& w = Words();
  Run(state, [&] { return Crc32Words(w.data(), kLength / 4); });
}

void BM_Crc32WordsLe(benchmark::State& state) {
  const auto& b = Buffer();
  // Reads the byte buffer directly, but the count is in words.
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
  Run(state, [&] { return ReferenceWords(w.data(), w.size()); });
}

void BM_BoostCrcOptimal(benchmark::State& state) {
  const auto& b = Buffer();
  Run(state, [&] {
    // Built anew in each pass, since a reused object would carry on from the previous remainder.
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
