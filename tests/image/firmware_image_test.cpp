// SPDX-License-Identifier: MIT
#include "image/firmware_image.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "image/file_name.h"
#include "image/image_writer.h"
#include "protocol/crc32.h"
#include "rig/image_files.h"
#include "session/refresh_request.h"
#include "session/session_events.h"
#include "session/window_words.h"
#include "tests/image/fifo.h"
#include "tests/support/recording_window.h"

namespace brelmox {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Checks the image loader from file bytes to what the user sees. Most tests build an image in
// memory, write it to a directory of their own and select it; the verdict is then shown in a
// recording window, and the image record, messages, texts, protocol mode and refresh request are
// compared. The record lives through a whole test, so a good load followed by a bad one shows what
// a refusal keeps and what it drops. Where a real file cannot fail on demand, a faulty stream or
// memory source takes its place.
Bytes Image(std::string_view tag, std::string_view name, std::string_view version,
            std::size_t payloadSize) {
  Bytes payload(payloadSize);
  // Counts in steps of seven and wraps at 256: the first bytes are 1, 8, 15 and 22, and byte 37 is
  // 260 - 256 = 4. Neighbouring bytes differ, so a shifted copy is noticed.
  for (std::size_t i = 0; i < payloadSize; ++i) payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return BuildImageFile({.formatTag = tag, .name = name, .version = version, .payload = payload});
}

class ImageLoad : public ::testing::Test {
 protected:
  ImageLoad() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The test's name and the process id keep tests that run at the same time out of each other's
    // files.
    dir_ = fs::temp_directory_path() /
           ("brelmox-image-" + std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  ~ImageLoad() override { fs::remove_all(dir_); }

  std::string Write(std::string_view fileName, const Bytes& bytes) {
    const fs::path path = dir_ / fileName;
    test::WriteBytes(path, bytes);
    return path.string();
  }
  // Loads as the dialog does, showing the verdict in the recording window.
  void Select(const std::string& path) { Show(SelectImageFile(image_, path, Context())); }
  void Reload() { Show(LoadImageFile(image_, Context())); }
  // The verdict in the window, as the session reports it and the window's view shows it.
  void Show(const LoadVerdict& verdict) {
    if (verdict.kind == LoadVerdict::Kind::kLoaded) {
      view_.OnImageLoaded(ImageFactsOf(image_, verdict, device_));
      refresh_.Set();
    } else if (verdict.kind == LoadVerdict::Kind::kRefused) {
      view_.OnImageRefused(RefusalFactsOf(image_.path, verdict));
    }
  }
  LoadContext Context() { return {mode_, device_}; }
  void Connect(std::string product, ModelCode code) {
    device_ = {.connected = true, .product = std::move(product), .modelCode = code};
  }

  fs::path dir_;
  RecordingWindow window_;
  WindowWords view_{window_};
  RefreshRequest refresh_;
  ProtocolMode mode_ = ProtocolMode::kV;
  DeviceIdentity device_;
  FirmwareImage image_;
};

// Follows one small image all the way. The 28 bytes are 4 of CRC, 8 of format tag, 8 of name and 8
// of version; the 4 payload bytes are then filled up to one page of 1024, which goes out as 19
// packets.
TEST_F(ImageLoad, LoadsA28ByteHeaderWithFourPayloadBytesIntoOnePage) {
  Connect("KV442LX-II DFU", 0x0908);
  const std::string path = Write("example.dfu", Image("0.2", "KV442II", "V1.0", 4));
  Select(path);

  EXPECT_TRUE(window_.Messages().empty());
  EXPECT_TRUE(image_.compatible);
  EXPECT_EQ(image_.headerLength, 28);
  EXPECT_EQ(image_.payloadSize, 4u);
  ASSERT_TRUE(image_.payload.has_value());
  ASSERT_EQ(image_.payload->size(), 1024u);
  EXPECT_TRUE(std::equal(image_.payload->begin(), image_.payload->begin() + 4,
                         Bytes{1, 8, 15, 22}.begin()));
  EXPECT_TRUE(std::all_of(image_.payload->begin() + 4, image_.payload->end(),
                          [](std::uint8_t b) { return b == kPageFill; }));
  EXPECT_EQ(image_.totalPackets, 19);
  EXPECT_EQ(image_.name, "KV442II");
  EXPECT_EQ(image_.modelCode, 0x0908u);
  EXPECT_EQ(mode_, ProtocolMode::kW);
  // The window shows the product's name, while the record above keeps the shorter name as the file
  // has it.
  EXPECT_EQ(window_.LastText(control::kFirmwareText), "KV442LX-II\tV1.0");
  EXPECT_EQ(window_.LastText(control::kPathBox), path);
  EXPECT_TRUE(refresh_.IsSet());
}

TEST_F(ImageLoad, FillsPayloadToWholePages) {
  struct Case {
    std::size_t payloadSize;
    std::size_t filledSize;
    std::uint16_t totalPackets;
  };
  // Sizes round up to whole pages with 19 packets each: 1020 bytes make one page, 1028 make two
  // and so 38 packets. The last row is the largest payload accepted, 1724 pages, and 1724 * 19 =
  // 32756. An empty payload stays empty and gets no page.
  const Case cases[] = {{0, 0, 0},        {4, 1024, 19},    {1020, 1024, 19},
                        {1024, 1024, 19}, {1028, 2048, 38}, {1724 * 1024, 1724 * 1024, 32756}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.payloadSize);
    // The 1.0 tag selects the widest header, 4 + 8 + 32 + 32 = 76 bytes, which is why the payload
    // is compared from offset 76 below.
    const Bytes file = Image("1.0", "KV874C", "7", c.payloadSize);
    Select(Write("image.bin", file));
    ASSERT_TRUE(window_.Messages().empty());
    EXPECT_EQ(image_.payloadSize, c.payloadSize);
    EXPECT_EQ(image_.totalPackets, c.totalPackets);
    ASSERT_TRUE(image_.payload.has_value());
    ASSERT_EQ(image_.payload->size(), c.filledSize);
    EXPECT_TRUE(std::equal(file.begin() + 76, file.end(), image_.payload->begin()));
    // From the payload's own end to the page's end there must be fill only; for a payload of exact
    // pages this range is empty.
    EXPECT_TRUE(std::all_of(image_.payload->begin() + static_cast<std::ptrdiff_t>(c.payloadSize),
                            image_.payload->end(), [](std::uint8_t b) { return b == kPageFill; }));
  }
}

// Hand-made files, so the field offsets are checked independently of the writer.
TEST_F(ImageLoad, FormatTagChoosesLayout) {
  struct Case {
    std::string tag;  // the 8 bytes at offset 4
    std::size_t nameSize;
    std::size_t versionSize;
    std::uint8_t headerLength;
  };
  using namespace std::string_literals;
  // The tag counts up to its first NUL, so bytes after it do not matter: 0.2 followed by NUL and
  // XYZ is still 0.2. It must match exactly otherwise; 0.20, 0.2 with a space and an all-zero tag
  // all get the wide layout. The s suffix keeps the NULs inside the literals.
  const Case cases[] = {{"0.2\0\0\0\0\0"s, 8, 8, 28},      {"0.2\0XYZ\0"s, 8, 8, 28},
                        {"0.3\0\0\0\0\0"s, 32, 8, 52},     {"0.20\0\0\0\0"s, 32, 32, 76},
                        {"1.0\0\0\0\0\0"s, 32, 32, 76},    {"0.2 \0\0\0\0"s, 32, 32, 76},
                        {"\0\0\0\0\0\0\0\0"s, 32, 32, 76}, {"0.2xxxxx"s, 32, 32, 76}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    // Header and 8 payload bytes, all zero at first; the CRC field is filled in last because the
    // sum covers the bytes after it.
    Bytes file(c.headerLength + 8, 0);
    std::copy(c.tag.begin(), c.tag.end(), file.begin() + 4);
    const std::string name(c.nameSize, 'N');  // a full field: no NUL
    const std::string version(c.versionSize, 'v');
    std::copy(name.begin(), name.end(), file.begin() + 12);
    std::copy(version.begin(), version.end(), file.begin() + 12 + c.nameSize);
    std::fill(file.end() - 8, file.end(), 0xAB);
    // The sum runs over whole 4-byte words from offset 4 to the end: a 28-byte header with 8 bytes
    // of payload gives (36 - 4) / 4 = 8 words.
    const std::uint32_t crc = Crc32WordsLe(file.data() + 4, (file.size() - 4) / 4);
    // The CRC is stored lowest byte first; the refusal test below shows that the opposite order is
    // rejected.
    for (int i = 0; i < 4; ++i) file[i] = static_cast<std::uint8_t>(crc >> (8 * i));

    EXPECT_EQ(HeaderLengthOf(file), c.headerLength);
    Select(Write("tag.bin", file));
    ASSERT_TRUE(window_.Messages().empty());
    EXPECT_EQ(image_.headerLength, c.headerLength);
    EXPECT_EQ(image_.payloadSize, 8u);
    EXPECT_EQ(image_.payload->at(0), 0xAB);
    // Index 8 is the first byte after the payload, where the page fill must begin.
    EXPECT_EQ(image_.payload->at(8), kPageFill);
    EXPECT_EQ(image_.name, name);
    // Here a space follows the tab, unlike in the KV442II case above, where the version comes
    // right after it.
    EXPECT_EQ(window_.LastText(control::kFirmwareText), name + "\t " + version);
    // Slots hold the fields followed by zeros.
    EXPECT_TRUE(std::equal(image_.header.begin(), image_.header.begin() + 12, file.begin()));
    // In the record the name is at 12 and the version at 44 whatever the file's layout. With tag
    // 0.2 the version moves from file offset 20 to 44, and bytes 20 to 43 of the record stay zero.
    for (std::size_t i = 0; i < 32; ++i) {
      EXPECT_EQ(image_.header[12 + i], i < c.nameSize ? 'N' : 0) << i;
      EXPECT_EQ(image_.header[44 + i], i < c.versionSize ? 'v' : 0) << i;
    }
  }
}

TEST_F(ImageLoad, CompatibleAfterLoad) {
  struct Case {
    std::string_view name;
    bool connected;
    std::string_view product;
    ModelCode deviceCode;
    bool compatible;
    ProtocolMode mode;
  };
  // Without a connection the product text decides: ABC fits the product ABC but not an empty one.
  // The lower-case kv442ii row shows that the name is matched without regard to case.
  const Case cases[] = {
      // With a device connected only the AND rule counts: code 0 passes with any device.
      {"ABC", true, "KV874C DFU", 0x3920, true, ProtocolMode::kW},
      {"ABC", false, "ABC", 0, true, ProtocolMode::kW},
      {"ABC", false, "", 0, false, ProtocolMode::kW},
      {"KV874C", true, "KV874C DFU", 0x3920, true, ProtocolMode::kW},
      {"KV874C", true, "KV442LX-II DFU", 0x0908, false, ProtocolMode::kW},
      {"KV874C", false, "", 0, false, ProtocolMode::kW},
      {"kv442ii", true, "KV442LX-II DFU", 0x0908, true, ProtocolMode::kW},
      {"KV731C", true, "USE CUSTOM HID", 0x4606, true, ProtocolMode::kV},
      {"KV731N", true, "USE CUSTOM HID", 0x8000, false, ProtocolMode::kU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " / " + std::string(c.product));
    device_ = {
        .connected = c.connected, .product = std::string(c.product), .modelCode = c.deviceCode};
    // Set again for every row, since the load before may have changed it.
    mode_ = ProtocolMode::kV;
    Select(Write("image.dfu", Image("0.3", c.name, "1", 8)));
    EXPECT_TRUE(window_.Messages().empty());
    EXPECT_EQ(image_.compatible, c.compatible);
    EXPECT_EQ(mode_, c.mode);
  }
}

// Each refused file leaves the record as the table says; before it, a good image was loaded.
TEST_F(ImageLoad, RefusedFilesLeaveTheRecordAsTheySay) {
  const Bytes good = Image("0.2", "KV442II", "V1.0", 8);
  Bytes bigEndianCrc = good;
  std::reverse(bigEndianCrc.begin(), bigEndianCrc.begin() + 4);
  Bytes cutShort = Image("0.3", "KV874C", "1", 0);
  cutShort.resize(48);
  Bytes wideCutShort = Image("1.0", "KV874C", "1", 0);
  wideCutShort.resize(28);

  struct Case {
    std::string label;
    Bytes file;
    std::string_view message;
    bool keepsNewHeader;  // a CRC refusal keeps the rejected file's header and payload
  };
  const Case cases[] = {
      {"empty", {}, image_message::kShorterThanHeader, false},
      {"4 bytes", Bytes(4, 0), image_message::kShorterThanHeader, false},
      {"24 bytes", Bytes(good.begin(), good.begin() + 24), image_message::kShorterThanHeader,
       false},
      {"27 bytes", Bytes(good.begin(), good.begin() + 27), image_message::kBadLength, false},
      {"30 bytes", Bytes(good.begin(), good.begin() + 30), image_message::kBadLength, false},
      {"0.3 header cut short", cutShort, image_message::kShorterThanHeader, false},
      {"wide header cut short", wideCutShort, image_message::kShorterThanHeader, false},
      {"more than 1724 pages", Image("0.2", "KV874C", "1", 1724 * 1024 + 4),
       image_message::kTooManyPages, false},
      {"CRC stored big-endian", bigEndianCrc, image_message::kBadCrc, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Connect("KV874C DFU", 0x3920);
    const std::string goodPath = Write("good.dfu", Image("1.0", "KV874C", "9.9", 2048));
    Select(goodPath);
    ASSERT_TRUE(image_.compatible);
    const FirmwareImage before = image_;
    window_.Clear();
    refresh_.TakeIfSet();
    mode_ = ProtocolMode::kU;

    const std::string path = Write("bad.dfu", c.file);
    Select(path);

    EXPECT_EQ(window_.Headlines(), std::vector<std::string>{std::string(c.message)});
    EXPECT_FALSE(image_.compatible);
    EXPECT_EQ(image_.path, path);
    // Nothing the window shows changes, and no refresh is asked for.
    EXPECT_TRUE(window_.TextCalls().empty());
    EXPECT_FALSE(refresh_.IsSet());
    EXPECT_EQ(mode_, ProtocolMode::kU);
    EXPECT_EQ(image_.name, before.name);
    EXPECT_EQ(image_.modelCode, before.modelCode);
    EXPECT_EQ(image_.totalPackets, before.totalPackets);
    if (c.keepsNewHeader) {
      EXPECT_TRUE(std::equal(c.file.begin(), c.file.begin() + 12, image_.header.begin()));
      EXPECT_EQ(image_.headerLength, 28);
      EXPECT_EQ(image_.payloadSize, 8u);
      ASSERT_TRUE(image_.payload.has_value());
      EXPECT_EQ(image_.payload->size(), 1024u);
    } else {
      EXPECT_FALSE(image_.payload.has_value());
      EXPECT_EQ(image_.header, before.header);
      EXPECT_EQ(image_.headerLength, before.headerLength);
      EXPECT_EQ(image_.payloadSize, before.payloadSize);
    }
  }
}

// The bytes of an image file, served by a stream that can fail the way a disk or a network
// share fails: unable to tell its length, or failing a read part-way.
class FailingFile : public std::streambuf {
 public:
  enum class Fault { kNone, kNoLength, kReadFails };
  FailingFile(Bytes bytes, Fault fault) : bytes_(std::move(bytes)), fault_(fault) {}

 protected:
  pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode) override {
    // A position of -1 is how a stream buffer reports a failed seek, so asking for the length
    // fails while the stream itself can be opened.
    if (fault_ == Fault::kNoLength) return pos_type(off_type(-1));
    // Handles all three directions, because telling a position is a seek by 0 from the current one
    // and finding the length is a seek to the end.
    const off_type base = dir == std::ios::end   ? off_type(bytes_.size())
                          : dir == std::ios::cur ? next_
                                                 : 0;
    next_ = base + offset;
    return pos_type(next_);
  }
  pos_type seekpos(pos_type position, std::ios::openmode mode) override {
    return seekoff(off_type(position), std::ios::beg, mode);
  }
  // Serves block reads only. underflow is not overridden, so reading single characters with get
  // would meet the end of the file at once.
  std::streamsize xsgetn(char* out, std::streamsize count) override {
    // istream::read catches this and sets badbit unless the stream was told to throw, so the
    // loader sees a failed stream and no exception.
    if (fault_ == Fault::kReadFails) throw std::ios::failure("the medium went away");
    // Gives at most what is left: with 10 bytes remaining a request for 64 returns 10, and at the
    // end it returns 0.
    const std::streamsize n = std::min<std::streamsize>(count, off_type(bytes_.size()) - next_);
    std::copy_n(bytes_.begin() + next_, n, out);
    next_ += n;
    return n;
  }

 private:
  Bytes bytes_;
  Fault fault_;
  off_type next_ = 0;
};

// Memory that has no room for any buffer.
class NoMemory final : public LoadMemory {
 public:
  // Throws whatever the size, so the first buffer the loader asks for already fails.
  std::vector<std::uint8_t> Take(std::size_t) const override { throw std::bad_alloc(); }
};

// A failed read or allocation is refused with its message and leaves the record as a refused
// length does: the earlier image's header kept, its payload released, nothing fits.
TEST_F(ImageLoad, ReadAndMemoryFailuresAreRefusedWithTheirMessage) {
  struct Case {
    std::string label;
    FailingFile::Fault fault;
    const LoadMemory* memory;
    std::string_view message;
  };
  const LoadMemory heap;
  const NoMemory none;
  const Case cases[] = {
      {"no length", FailingFile::Fault::kNoLength, &heap, image_message::kReadError},
      {"read fails", FailingFile::Fault::kReadFails, &heap, image_message::kReadError},
      {"no memory", FailingFile::Fault::kNone, &none, image_message::kOutOfMemory},
  };
  const Bytes good = Image("1.0", "KV874C", "9.9", 2048);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Connect("KV874C DFU", 0x3920);
    Select(Write("good.dfu", good));
    ASSERT_TRUE(image_.compatible);
    const FirmwareImage before = image_;
    window_.Clear();
    refresh_.TakeIfSet();

    FailingFile file(good, c.fault);
    std::istream in(&file);
    Show(LoadImageStream(image_, in, Context(), *c.memory));
    EXPECT_EQ(window_.Headlines(), std::vector<std::string>{std::string(c.message)});
    EXPECT_TRUE(window_.TextCalls().empty());
    EXPECT_FALSE(refresh_.IsSet());
    EXPECT_FALSE(image_.compatible);
    EXPECT_FALSE(image_.payload.has_value());
    EXPECT_EQ(image_.header, before.header);
    EXPECT_EQ(image_.path, before.path);
  }
  // The same stream without a fault loads: the failures above come from the faults alone.
  FailingFile file(good, FailingFile::Fault::kNone);
  std::istream in(&file);
  EXPECT_EQ(LoadImageStream(image_, in, Context()).kind, LoadVerdict::Kind::kLoaded);
  EXPECT_TRUE(image_.compatible);
}

// The files are long enough for the widest header, so a changed format tag still parses.
TEST_F(ImageLoad, AnyChangedByteFromOffsetFourFailsTheCrc) {
  for (const Bytes& good :
       {Image("0.2", "KV442II", "1.2", 48), Image("0.3", "KV523C3", "1.2", 24)}) {
    for (std::size_t offset = 4; offset < good.size(); ++offset) {
      SCOPED_TRACE(offset);
      Bytes changed = good;
      changed[offset] ^= 0x01;
      window_.Clear();
      Select(Write("changed.dfu", changed));
      EXPECT_EQ(window_.Headlines(), std::vector<std::string>{"unsupport file-4."});
      EXPECT_FALSE(image_.compatible);
    }
  }
}

// Lengths the loader refuses from the size alone; the files are sparse, so nothing large is
// written or read.
TEST_F(ImageLoad, RefusesOversizedFilesFromTheirSize) {
  struct Case {
    std::uintmax_t size;
    std::string_view message;
  };
  const Case cases[] = {{8u << 20, image_message::kTooManyPages},
                        {(8u << 20) + 2, image_message::kBadLength},
                        {4ull << 30, image_message::kTooLarge},
                        {(4ull << 30) + 4, image_message::kTooLarge}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    const fs::path path = dir_ / "huge.bin";
    std::ofstream(path, std::ios::binary).put('\0');
    fs::resize_file(path, c.size);
    // The file layer of WebAssembly under Node cuts sizes to 32 bits.
    if (fs::file_size(path) != c.size) GTEST_SKIP() << "no file of " << c.size << " bytes here";
    window_.Clear();
    Select(path.string());
    EXPECT_EQ(window_.Headlines(), std::vector<std::string>{std::string(c.message)});
    EXPECT_FALSE(image_.compatible);
    EXPECT_FALSE(image_.payload.has_value());
    fs::remove(path);
  }
}

TEST_F(ImageLoad, UnopenableFileEndsTheLoadSilently) {
  const std::string goodPath = Write("good.dfu", Image("1.0", "KV874C", "9.9", 8));
  // A missing file, a directory and an empty path must all end the same way: the load stops
  // without a message.
  std::vector<std::string> paths{(dir_ / "missing.dfu").string(), dir_.string(), ""};
  // Added only where the system can make one. Nobody writes to this FIFO, so a loader that opened
  // it and waited would hang here.
  if (const fs::path fifo = dir_ / "fifo"; MakeFifo(fifo)) paths.push_back(fifo.string());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    Select(goodPath);
    ASSERT_TRUE(image_.payload.has_value());
    // No device is connected, so the good load leaves this false. Setting it by hand makes the
    // check below prove that the failed open clears it.
    image_.compatible = true;
    window_.Clear();
    refresh_.TakeIfSet();

    Select(path);
    EXPECT_EQ(image_.path, path);
    EXPECT_TRUE(window_.Messages().empty());
    EXPECT_TRUE(window_.TextCalls().empty());
    EXPECT_FALSE(refresh_.IsSet());
    EXPECT_FALSE(image_.compatible);
    // Only the payload is released; name and size still describe the last good file, so they must
    // not be taken as a sign that an image is loaded.
    EXPECT_FALSE(image_.payload.has_value());
    EXPECT_EQ(image_.name, "KV874C");
    EXPECT_EQ(image_.payloadSize, 8u);
  }
}

// File names are UTF-8 on every system, so a file named in any script opens. A name that is not
// UTF-8 (an older Windows' ANSI code page gives one) opens where the system can name it.
TEST_F(ImageLoad, OpensFilesNamedInAnyScript) {
  for (const std::string name : {"Δοκιμή-固件.dfu", "🔦.dfu", "caf\xE9.dfu"}) {
    SCOPED_TRACE(name);
    const fs::path file = dir_ / PathOfFileName(name);
    test::WriteBytes(file, Image("1.0", "KV874C", "2.00", 8));
    Select(file.string());
    EXPECT_TRUE(window_.Messages().empty());
    EXPECT_TRUE(image_.payload.has_value());
  }
}

// A press on Start reloads the file afresh: a file changed since Browse is refused then.
TEST_F(ImageLoad, ReloadReadsTheFileAgain) {
  const std::string path = Write("image.dfu", Image("0.2", "KV442II", "V1.0", 8));
  Select(path);
  ASSERT_TRUE(window_.Messages().empty());
  Bytes changed = Image("0.2", "KV442II", "V1.0", 8);
  changed.back() ^= 0xFF;
  Write("image.dfu", changed);
  Reload();
  EXPECT_EQ(window_.Headlines(), std::vector<std::string>{"unsupport file-4."});
  EXPECT_FALSE(image_.compatible);
}

}  // namespace
}  // namespace brelmox
