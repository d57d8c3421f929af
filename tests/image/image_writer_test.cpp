// SPDX-License-Identifier: MIT
#include "image/image_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brelmox {
namespace {

// Checks BuildImageFile, which turns a tag, name, version and payload into the bytes of an image.
// The first test compares one complete file byte for byte. The second walks a table of fields at
// or just over their limits and expects std::invalid_argument for those refused.
TEST(ImageWriter, WritesTheCrcTagNameVersionAndPayloadOfA02Header) {
  const std::vector<std::uint8_t> payload(4, 0);
  const std::vector<std::uint8_t> expected = {
      0xC2, 0x01, 0xC9, 0xB0,                    // stored CRC 0xB0C901C2
      '0',  '.',  '2',  0,    0,   0,   0,   0,  // format tag
      'K',  'V',  '4',  '4',  '2', 'I', 'I', 0,  // model name
      'V',  '1',  '.',  '0',  0,   0,   0,   0,  // version text
      0,    0,    0,    0};                      // payload
  EXPECT_EQ(BuildImageFile(
                {.formatTag = "0.2", .name = "KV442II", .version = "V1.0", .payload = payload}),
            expected);
}

TEST(ImageWriter, RefusesWhatWouldNotReadBack) {
  const std::vector<std::uint8_t> words(8, 0);
  const std::vector<std::uint8_t> ragged(6, 0);
  const std::string n8(8, 'N'), n9(9, 'N'), n32(32, 'N'), n33(33, 'N');
  const std::string v8(8, 'V'), v9(9, 'V'), v32(32, 'V'), v33(33, 'V');
  using namespace std::string_literals;
  struct Case {
    std::string tag;
    std::string name;
    std::string version;
    const std::vector<std::uint8_t>& payload;
    bool accepted;
  };
  // The tag sets the slot sizes: 0.2 takes 8 bytes of name and 0.3 takes 32, both with 8 of
  // version, while an empty tag takes 32 of each. Text may fill its slot with no NUL left, so n8
  // passes under 0.2 and n9 throws. The s suffix keeps the NUL inside the name, which a plain
  // literal would cut to "A".
  const Case cases[] = {
      {"0.2", n8, v8, words, true},       {"0.2", n9, "", words, false},
      {"0.2", "", v9, words, false},      {"0.3", n32, v8, words, true},
      {"0.3", n33, "", words, false},     {"0.3", "", v9, words, false},
      {"", n32, v32, words, true},        {"1.0", "", v33, words, false},
      {"12345678", "", "", words, true},  {"123456789", "", "", words, false},
      {"0.2", "A\0B"s, "", words, false}, {"0.2", "", "", ragged, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag + " / " + c.name + " / " + c.version);
    const ImageContents contents{
        .formatTag = c.tag, .name = c.name, .version = c.version, .payload = c.payload};
    if (c.accepted) {
      EXPECT_NO_THROW(BuildImageFile(contents));
    } else {
      EXPECT_THROW(BuildImageFile(contents), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace brelmox
