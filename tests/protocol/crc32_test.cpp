// SPDX-License-Identifier: MIT
#include "protocol/crc32.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "protocol/crc32_engine.h"
#include "rig/crc32_reference.h"

namespace brelmox {
namespace {

// Tests the CRC-32 functions in their byte, word and little-endian word forms. The public forms
// are held to fixed values, then a parameterized suite runs the engine-specific forms on
// pseudo-random buffers and compares them with the reference functions. An engine the processor
// lacks is skipped, so a passing run may have covered the portable one alone.
const std::uint8_t* Bytes(const char* text) {
  return reinterpret_cast<const std::uint8_t*>(text);
}

TEST(Crc32, KnownValues) {
  // An array needs at least one element, so the empty case passes this one with a count of 0.
  const std::uint32_t noWords[1] = {0};
  const std::uint32_t zeroWord[1] = {0x00000000u};
  const std::uint32_t oneWord[1] = {0x12345678u};
  // These are the characters 1 to 8 as little-endian words, 0x31 being '1', so Crc32Words here and
  // Crc32WordsLe on the text must both give 0xFEFC54F9.
  const std::uint32_t asciiWords[2] = {0x34333231u, 0x38373635u};
  std::uint8_t resetPacket[60] = {0x02};

  struct Case {
    const char* what;
    std::uint32_t actual;
    std::uint32_t expected;
  };
  // The forms are not interchangeable: empty input gives 0 in the byte form but 0xFFFFFFFF in the
  // word forms, and the same 60-byte packet gives 0x2793B916 or 0x4D0F37E6.
  const Case cases[] = {
      {"table[0]", Crc32Table[0], 0x00000000u},
      {"table[1]", Crc32Table[1], 0x04C11DB7u},
      {"table[2]", Crc32Table[2], 0x09823B6Eu},
      {"table[255]", Crc32Table[255], 0xB1F740B4u},
      {"bytes \"123456789\"", Crc32Bytes(Bytes("123456789"), 9), 0xFC891918u},
      {"bytes empty", Crc32Bytes(Bytes(""), 0), 0x00000000u},
      {"bytes \"12345678\"", Crc32Bytes(Bytes("12345678"), 8), 0xB61C3D04u},
      {"bytes reset packet", Crc32Bytes(resetPacket, 60), 0x2793B916u},
      {"words none", Crc32Words(noWords, 0), 0xFFFFFFFFu},
      {"words 0", Crc32Words(zeroWord, 1), 0xC704DD7Bu},
      {"words 0x12345678", Crc32Words(oneWord, 1), 0xDF8A8A2Bu},
      {"words \"12345678\"", Crc32Words(asciiWords, 2), 0xFEFC54F9u},
      {"le words none", Crc32WordsLe(resetPacket, 0), 0xFFFFFFFFu},
      {"le words \"12345678\"", Crc32WordsLe(Bytes("12345678"), 2), 0xFEFC54F9u},
      {"le words reset packet", Crc32WordsLe(resetPacket, 15), 0x4D0F37E6u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.actual, c.expected) << c.what;
  }
}

// Each engine against the bitwise definitions; the public forms use the fastest one present.
class Crc32EngineTest : public ::testing::TestWithParam<Crc32Engine> {
 protected:
  // A skip raised in SetUp keeps googletest from running the test body, so the missing engine is
  // never called.
  void SetUp() override {
    if (!Crc32EngineAvailable(GetParam())) {
      GTEST_SKIP() << "this processor lacks the engine";
    }
  }
};

// Every length from 0 to 400 bytes at every start alignment.
TEST_P(Crc32EngineTest, MatchesReferenceOnRandomBuffers) {
  const Crc32Engine engine = GetParam();
  std::mt19937 rng(20240611);
  // The furthest read ends at byte 403, offset 3 plus length 400, inside the 408 allocated.
  std::vector<std::uint8_t> buffer(400 + 8);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  for (std::size_t offset = 0; offset < 4; ++offset) {
    for (std::uint32_t length = 0; length <= 400; ++length) {
      const std::uint8_t* data = buffer.data() + offset;
      ASSERT_EQ(Crc32BytesWith(engine, data, length), ReferenceBytes(data, length))
          << "offset " << offset << " length " << length;
      // Rounds down, so lengths 4 to 7 all test one word and lengths 0 to 3 test none.
      const std::uint32_t wordCount = length / 4;
      const std::vector<std::uint32_t> words = LeWords(data, wordCount);
      const std::uint32_t expected = ReferenceWords(words.data(), wordCount);
      ASSERT_EQ(Crc32WordsLeWith(engine, data, wordCount), expected)
          << "offset " << offset << " words " << wordCount;
      ASSERT_EQ(Crc32WordsWith(engine, words.data(), wordCount), expected) << "words " << wordCount;
    }
  }
}

TEST_P(Crc32EngineTest, MatchesReferenceOnALargeBuffer) {
  const Crc32Engine engine = GetParam();
  std::mt19937 rng(7);
  // The odd 13 bytes keep the size off a word boundary: 3145741 bytes make 786435 words, and the
  // last byte reaches the byte form only.
  std::vector<std::uint8_t> buffer(3 * 1024 * 1024 + 13);
  for (auto& b : buffer) b = static_cast<std::uint8_t>(rng());
  const auto length = static_cast<std::uint32_t>(buffer.size());
  const std::uint32_t wordCount = length / 4;
  const std::vector<std::uint32_t> words = LeWords(buffer.data(), wordCount);

  EXPECT_EQ(Crc32BytesWith(engine, buffer.data(), length), ReferenceBytes(buffer.data(), length));
  const std::uint32_t expected = ReferenceWords(words.data(), wordCount);
  EXPECT_EQ(Crc32WordsLeWith(engine, buffer.data(), wordCount), expected);
  EXPECT_EQ(Crc32WordsWith(engine, words.data(), wordCount), expected);
}

INSTANTIATE_TEST_SUITE_P(Engines, Crc32EngineTest,
                         ::testing::Values(Crc32Engine::kPortable, Crc32Engine::kCarrylessMultiply),
                         [](const auto& info) {
                           // Test names must be unique within the suite, so a third engine needs
                           // its own branch here.
                           return info.param == Crc32Engine::kPortable ? "Portable"
                                                                       : "CarrylessMultiply";
                         });

}  // namespace
}  // namespace brelmox
