#include "image/image_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace brelmox {
namespace {

TEST(ImageWriter, BuildsTheWorkedExampleByteForByte) {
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
  const std::string name8(8, 'N'), name32(32, 'N'), version8(8, 'V'), version32(32, 'V');
  struct Case {
    ImageContents contents;
    bool accepted;
  };
  const Case cases[] = {
      {{"0.2", name8, version8, words}, true},
      {{"0.2", name8 + "N", "", words}, false},
      {{"0.2", "", version8 + "V", words}, false},
      {{"0.3", name32, version8, words}, true},
      {{"0.3", name32 + "N", "", words}, false},
      {{"0.3", "", version8 + "V", words}, false},
      {{"", name32, version32, words}, true},
      {{"1.0", "", version32 + "V", words}, false},
      {{"12345678", "", "", words}, true},
      {{"123456789", "", "", words}, false},
      {{"0.2", std::string_view("A\0B", 3), "", words}, false},
      {{"0.2", "", "", ragged}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.contents.formatTag) + " / " + std::string(c.contents.name) + " / " +
                 std::string(c.contents.version));
    if (c.accepted) {
      EXPECT_NO_THROW(BuildImageFile(c.contents));
    } else {
      EXPECT_THROW(BuildImageFile(c.contents), std::invalid_argument);
    }
  }
}

}  // namespace
}  // namespace brelmox
