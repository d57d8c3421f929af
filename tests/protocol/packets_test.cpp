// SPDX-License-Identifier: MIT
#include "protocol/packets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "protocol/byte_order.h"
#include "protocol/crc32.h"

namespace brelmox {
namespace {

using Bytes = std::vector<std::uint8_t>;
using CrcForm = std::uint32_t (*)(const std::uint8_t* bytes, std::uint32_t length);

std::uint32_t ByteForm(const std::uint8_t* p, std::uint32_t n) {
  return Crc32Bytes(p, n);
}
std::uint32_t WordForm(const std::uint8_t* p, std::uint32_t n) {
  return Crc32WordsLe(p, n / 4);
}

constexpr ProtocolMode kAllModes[] = {ProtocolMode::kU, ProtocolMode::kV, ProtocolMode::kW};

// Records every report handed to the link.
struct CapturingWriter {
  std::vector<Bytes> reports;
  ReportWriter AsWriter() {
    return [this](const std::uint8_t* report, std::uint8_t length) {
      reports.emplace_back(report, report + length);
    };
  }
};

// An input report: report id, then a packet of `fill` bytes with `command` first, sealed by `crc`
// of its bytes 0 to 59 (plus `crcDelta` to spoil it).
OutputReport MakeReply(std::uint8_t command, std::uint8_t fill, CrcForm crc,
                       std::uint32_t crcDelta = 0) {
  OutputReport report{};
  std::fill(report.begin() + 1, report.end(), fill);
  report[1] = command;
  const std::uint32_t value = crc(report.data() + 1, 60) + crcDelta;
  for (int i = 0; i < 4; ++i) report[61 + i] = static_cast<std::uint8_t>(value >> (8 * i));
  return report;
}

Bytes Payload(std::size_t length) {
  Bytes payload(length);
  for (std::size_t i = 0; i < length; ++i) {
    payload[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  }
  return payload;
}

TEST(Packets, ResetPacketIsZeroesSealedWithTheWordFormInEveryMode) {
  Bytes expected(65, 0x00);  // report id, 02, 59 x 00, E6 37 0F 4D
  expected[1] = 0x02;
  expected[61] = 0xE6;
  expected[62] = 0x37;
  expected[63] = 0x0F;
  expected[64] = 0x4D;

  for (ProtocolMode mode : kAllModes) {
    PacketBuffers buffers;
    // Whatever an earlier reply left in the packet buffer is cleared.
    buffers.AcceptReply(MakeReply(0x77, 0xAB, ByteForm), mode);
    CapturingWriter writer;
    buffers.SendResetPacket(kResetCommand, writer.AsWriter());

    ASSERT_EQ(writer.reports.size(), 1u);
    EXPECT_EQ(writer.reports[0], expected) << "mode " << static_cast<int>(mode);
    EXPECT_TRUE(
        std::equal(buffers.packetBuffer.begin(), buffers.packetBuffer.end(), expected.begin() + 1));
  }
}

TEST(Packets, HeaderPacketWritesItsFieldsAndKeepsTheRest) {
  PacketBuffers buffers;
  buffers.packetBuffer.fill(0xC3);
  buffers.BuildHeaderPacket(ProtocolMode::kW, 19, 4, kPageSize, kPacketsPerPage);

  const Bytes head{0x55, 0x57, 0x13, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x13, 0x00};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), buffers.packetBuffer.begin()));
  EXPECT_TRUE(std::all_of(buffers.packetBuffer.begin() + 12, buffers.packetBuffer.end(),
                          [](std::uint8_t b) { return b == 0xC3; }));

  // Wide values land little-endian.
  buffers.BuildHeaderPacket(ProtocolMode::kU, 0xBEEF, 0x12345678u, 0x0400, 0x0013);
  const Bytes wide{0x55, 0x55, 0xEF, 0xBE, 0x78, 0x56, 0x34, 0x12, 0x00, 0x04, 0x13, 0x00};
  EXPECT_TRUE(std::equal(wide.begin(), wide.end(), buffers.packetBuffer.begin()));
}

// Two pages sent packet by packet: each packet carries its slice of its page, the offset wraps at
// the page's end, and the last packet of a page keeps bytes 1 and 20 to 59 of the one before.
TEST(Packets, DataPacketsSplitEachPageIntoNineteen) {
  const Bytes payload = Payload(2 * kPageSize);
  PacketBuffers buffers;
  buffers.packetBuffer.fill(0x5C);
  buffers.packetBuffer[1] = 0xB1;  // as the latest reply left it

  Bytes reassembled;
  std::uint16_t offset = 0;
  UpdatePacket previous{};
  for (std::uint16_t index = 0; index < 2 * kPacketsPerPage; ++index) {
    const std::uint16_t offsetBefore = offset;
    buffers.BuildDataPacket(payload.data(), static_cast<std::uint32_t>(payload.size()), kPageSize,
                            kPacketsPerPage, index, offset);
    const UpdatePacket& p = buffers.packetBuffer;
    EXPECT_EQ(p[0], 0x5A);
    EXPECT_EQ(p[1], 0xB1);
    EXPECT_EQ(p[2] | (p[3] << 8), index);
    EXPECT_EQ(offsetBefore, (index % kPacketsPerPage) * kDataBytesPerPacket);

    const bool lastOfPage = index % kPacketsPerPage == kPacketsPerPage - 1;
    const std::size_t carried = lastOfPage ? 16 : kDataBytesPerPacket;
    reassembled.insert(reassembled.end(), p.begin() + 4, p.begin() + 4 + carried);
    if (lastOfPage) {
      EXPECT_EQ(offset, 0);
      EXPECT_TRUE(std::equal(p.begin() + 20, p.begin() + 60, previous.begin() + 20))
          << "packet " << index;
    }
    previous = p;
  }
  EXPECT_EQ(reassembled, payload);

  // Packet 19 starts the second page afresh.
  offset = 0;
  buffers.BuildDataPacket(payload.data(), static_cast<std::uint32_t>(payload.size()), kPageSize,
                          kPacketsPerPage, 19, offset);
  EXPECT_TRUE(std::equal(buffers.packetBuffer.begin() + 4, buffers.packetBuffer.begin() + 60,
                         payload.begin() + 1024));
  EXPECT_EQ(offset, 56);
}

// A payload shorter than its pages claim is never read past its end (the sanitizers watch the
// exact-size allocation); the bytes it cannot supply stay as they were.
TEST(Packets, DataPacketNeverReadsPastAShortPayload) {
  const Bytes payload = Payload(1000);
  PacketBuffers buffers;
  buffers.packetBuffer.fill(0xEE);
  std::uint16_t offset = 952;  // packet 17 would read page bytes 952..1007
  buffers.BuildDataPacket(payload.data(), static_cast<std::uint32_t>(payload.size()), kPageSize,
                          kPacketsPerPage, 17, offset);
  EXPECT_EQ(offset, 1008);
  EXPECT_TRUE(std::equal(payload.begin() + 952, payload.end(), buffers.packetBuffer.begin() + 4));
  EXPECT_TRUE(std::all_of(buffers.packetBuffer.begin() + 52, buffers.packetBuffer.end(),
                          [](std::uint8_t b) { return b == 0xEE; }));

  offset = 0;  // a packet on a page the payload does not reach at all
  buffers.BuildDataPacket(payload.data(), static_cast<std::uint32_t>(payload.size()), kPageSize,
                          kPacketsPerPage, 40, offset);
  EXPECT_EQ(buffers.packetBuffer[2], 40);
  EXPECT_EQ(offset, 56);
}

TEST(Packets, SendPacketSealsByTheModeAndFramesTheReport) {
  struct Case {
    ProtocolMode mode;
    CrcForm form;
  };
  for (const Case& c : {Case{ProtocolMode::kU, ByteForm}, Case{ProtocolMode::kV, ByteForm},
                        Case{ProtocolMode::kW, WordForm}}) {
    PacketBuffers buffers;
    buffers.packetBuffer.fill(0x21);
    buffers.BuildHeaderPacket(c.mode, 38, 2000, kPageSize, kPacketsPerPage);
    CapturingWriter writer;
    buffers.SendPacket(c.mode, writer.AsWriter());

    const UpdatePacket& p = buffers.packetBuffer;
    EXPECT_EQ(ReadLe32(p.data() + 60), c.form(p.data(), 60)) << "mode " << static_cast<int>(c.mode);
    ASSERT_EQ(writer.reports.size(), 1u);
    const Bytes& report = writer.reports[0];
    ASSERT_EQ(report.size(), 65u);
    EXPECT_EQ(report[0], 0x00);
    EXPECT_TRUE(std::equal(p.begin(), p.end(), report.begin() + 1));
    EXPECT_TRUE(std::equal(report.begin(), report.end(), buffers.reportBuffer.begin()));
  }
}

// The mode picks the CRC form a reply is tested with; the command byte and contents never matter.
TEST(Packets, AcceptReplyTestsOnlyTheCrcByTheMode) {
  struct Case {
    const char* what;
    OutputReport reply;
    ProtocolMode mode;
    bool accepted;
  };
  OutputReport otherReportId = MakeReply(0x33, 0x10, WordForm);
  otherReportId[0] = 0x7F;  // the report id is skipped
  const Case cases[] = {
      {"byte form, U", MakeReply(0x55, 0x00, ByteForm), ProtocolMode::kU, true},
      {"byte form, V", MakeReply(0x55, 0x00, ByteForm), ProtocolMode::kV, true},
      {"byte form, W", MakeReply(0x55, 0x00, ByteForm), ProtocolMode::kW, false},
      {"word form, W", MakeReply(0x5A, 0x9C, WordForm), ProtocolMode::kW, true},
      {"word form, U", MakeReply(0x5A, 0x9C, WordForm), ProtocolMode::kU, false},
      {"word form, V", MakeReply(0x5A, 0x9C, WordForm), ProtocolMode::kV, false},
      {"command 00", MakeReply(0x00, 0x00, WordForm), ProtocolMode::kW, true},
      {"command FF", MakeReply(0xFF, 0xFF, ByteForm), ProtocolMode::kV, true},
      {"report id ignored", otherReportId, ProtocolMode::kW, true},
      {"crc off by one, W", MakeReply(0x5A, 0x01, WordForm, 1), ProtocolMode::kW, false},
      {"crc off by one, U", MakeReply(0x5A, 0x01, ByteForm, 1), ProtocolMode::kU, false},
      {"all zero", OutputReport{}, ProtocolMode::kW, false},
  };
  for (const Case& c : cases) {
    PacketBuffers buffers;
    EXPECT_EQ(buffers.AcceptReply(c.reply, c.mode), c.accepted) << c.what;
    EXPECT_TRUE(std::equal(c.reply.begin() + 1, c.reply.end(), buffers.packetBuffer.begin()))
        << c.what;
  }
}

// A rejected reply still fills the packet buffer: the next header packet carries its bytes 12 to
// 59 and the next data packet its byte 1, each sealed with a CRC over what is sent.
TEST(Packets, RejectedReplyBytesReappearInTheNextPackets) {
  const OutputReport reply = MakeReply(0x5A, 0xA7, ByteForm, 5);
  const Bytes payload = Payload(kPageSize);
  PacketBuffers buffers;
  ASSERT_FALSE(buffers.AcceptReply(reply, ProtocolMode::kU));

  CapturingWriter writer;
  buffers.BuildHeaderPacket(ProtocolMode::kU, 19, 1024, kPageSize, kPacketsPerPage);
  buffers.SendPacket(ProtocolMode::kU, writer.AsWriter());
  const Bytes& header = writer.reports.at(0);
  EXPECT_TRUE(std::equal(reply.begin() + 13, reply.begin() + 61, header.begin() + 13));
  EXPECT_EQ(ReadLe32(header.data() + 61), Crc32Bytes(header.data() + 1, 60));

  ASSERT_FALSE(buffers.AcceptReply(reply, ProtocolMode::kU));
  std::uint16_t offset = 0;
  buffers.BuildDataPacket(payload.data(), kPageSize, kPageSize, kPacketsPerPage, 0, offset);
  buffers.SendPacket(ProtocolMode::kU, writer.AsWriter());
  EXPECT_EQ(writer.reports.at(1)[2], reply[2]);
}

}  // namespace
}  // namespace brelmox
