// SPDX-License-Identifier: MIT
// Every refusal as the message box says it, from a small file for each: the loader's own message
// first, then what was expected and what was found; and the page's words for an image made for
// another model than the device's.

#include "session/refusal_words.h"

#include <gtest/gtest.h>

#include <new>
#include <sstream>

#include "image/image_writer.h"
#include "protocol/byte_order.h"
#include "tests/support/window_rig.h"

namespace brelmox::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Image(std::string_view tag, std::size_t payloadSize) {
  const Bytes payload(payloadSize, 0x5A);
  return BuildImageFile(
      {.formatTag = tag, .name = "KV874C", .version = "V1.0", .payload = payload});
}

std::string HexCrc(std::uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The files the session is given the way the page gives them: the bytes, or the length alone
// for a file too large to read.
TEST(RefusalMessage, EachRefusedFileSaysWhyUnderTheLoadersMessage) {
  const Bytes good = Image("0.3", 2048);
  Bytes storedWrong = good;
  WriteLe32(storedWrong.data(), 0x12345678);
  const Bytes cutHeader(good.begin(), good.begin() + 40);  // the "0.3" header is 52 bytes
  struct Case {
    const char* label;
    Bytes bytes;
    std::uint64_t offeredLength;  // 0: the bytes are chosen
    std::string message;
  };
  const Case cases[] = {
      {"30 bytes", Bytes(good.begin(), good.begin() + 30), 0,
       "unsupport file-3.\nThe file's length, 30 bytes, is not a multiple of 4: it is no firmware "
       "image, or it was cut short."},
      {"stored CRC wrong", storedWrong, 0,
       "unsupport file-4.\nThe stored CRC 0x12345678 differs from the CRC of the contents " +
           HexCrc(ReadLe32(good.data())) + ": the file is damaged or was changed."},
      {"empty", {}, 0, "unsupport file-5.\nThe file is empty."},
      {"shorter than the shortest header", Bytes(8, 0), 0,
       "unsupport file-5.\nThe file, 8 bytes, is shorter than its 28-byte header: it is no "
       "firmware image, or it was cut short."},
      {"header cut short", cutHeader, 0,
       "unsupport file-5.\nThe file, 40 bytes, is shorter than its 52-byte header: it is no "
       "firmware image, or it was cut short."},
      {"8 MiB",
       {},
       8u << 20,
       "unsupport file-6.\nThe file, 8388608 bytes, holds more than 1724 pages of 1024 bytes, the "
       "most an update carries."},
      {"4 GiB",
       {},
       4ull << 30,
       "unsupport file-7.\nThe file, 4294967296 bytes, is 4 GiB or larger, far more than an "
       "update carries."},
      {"header only", Image("0.3", 0), 0,
       "The image holds no firmware.\nThe file has a header and no pages: there is nothing to "
       "write."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    WindowRig rig;
    if (c.offeredLength != 0) {
      EXPECT_FALSE(rig.session->OfferImageLength("big.dfu", c.offeredLength));  // not to be read
    } else {
      EXPECT_TRUE(rig.session->SelectImageBytes("chosen.dfu", c.bytes));
    }
    EXPECT_EQ(rig.window.Messages(), std::vector<std::string>{c.message});
  }
}

// Memory that has no room for any buffer.
class NoMemory final : public LoadMemory {
 public:
  std::vector<std::uint8_t> Take(std::size_t) const override { throw std::bad_alloc(); }
};

// The two refusals that come from the system rather than from the file's contents.
TEST(RefusalMessage, ReadAndMemoryFailuresSayWhatFailed) {
  const Bytes good = Image("0.3", 1024);
  std::istringstream file(std::string(good.begin(), good.end()));
  std::istream unreadable(nullptr);  // tells no length
  ProtocolMode mode = ProtocolMode::kV;
  const DeviceIdentity device;
  FirmwareImage image;
  EXPECT_EQ(
      RefusalMessage(RefusalFactsOf("a.dfu", LoadImageStream(image, unreadable, {mode, device}))),
      "File read error.\nThe file could not be read to its end: is its disk or USB stick "
      "still there?");
  EXPECT_EQ(RefusalMessage(
                RefusalFactsOf("a.dfu", LoadImageStream(image, file, {mode, device}, NoMemory()))),
            "Out of memory.\nThere was no memory for the file's 1076 bytes.");
}

// The model the header names, as the window names it, against the device's, with the device's
// kind; a model or a device the tables do not know is named as it is.
TEST(MisfitSentence, NamesBothModels) {
  EXPECT_EQ(MisfitSentence("KV442II", "KV874C DFU"),
            "This image is for KV442LX-II; the device is a KV874C flash unit.");
  EXPECT_EQ(MisfitSentence("KV874C", "USE CUSTOM HID"),
            "This image is for KV874C; the device is a wireless trigger in agency mode, for KV731 "
            "flashes.");
  EXPECT_EQ(MisfitSentence("KV874C", "KV999 DFU"),
            "This image is for KV874C; the device calls itself \"KV999 DFU\".");
  EXPECT_EQ(MisfitSentence("KV999", "KV874C DFU"),
            "This image is for KV999; the device is a KV874C flash unit.");
  EXPECT_EQ(MisfitSentence("", "KV874C DFU"),
            "This image names no model; the device is a KV874C flash unit.");
}

}  // namespace
}  // namespace brelmox::test
