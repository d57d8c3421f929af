// SPDX-License-Identifier: MIT
// The simulated device must refuse what a real one refuses, or the end-to-end tests would pass
// a broken transfer: packets with a wrong CRC, out of sequence, before a header, or a header
// whose counts disagree.

#include <gtest/gtest.h>

#include <functional>
#include <numeric>

#include "protocol/device/update_device_model.h"
#include "protocol/byte_order.h"
#include "tests/support/replies.h"

namespace brelmox::test {
namespace {

// Feeds hand-built update packets to an UpdateDeviceModel and checks which ones it refuses and
// which it answers. Host plays the sending side: Header and Data fill its one packet buffer,
// Sealed passes it through SendPacket, and the caller gets a copy it can spoil before giving it to
// the model. The payload and pageOffset live as long as the Host, so one Host serves a whole
// transfer. A transfer goes header, data packets from index 0 upwards, then reset; the refusal
// cases each break one rule of it, while the last test runs it whole in three modes.
struct Host {
  PacketBuffers buffers;
  std::vector<std::uint8_t> payload = std::vector<std::uint8_t>(2048, 0x3C);
  std::uint16_t pageOffset = 0;

  UpdatePacket Header(ProtocolMode mode, std::uint16_t total = 38, std::uint32_t size = 2000) {
    buffers.BuildHeaderPacket(mode, total, size, kPageSize, kPacketsPerPage);
    return Sealed(mode);
  }
  UpdatePacket Data(ProtocolMode mode, std::uint16_t index) {
    buffers.BuildDataPacket(payload.data(), static_cast<std::uint32_t>(payload.size()), kPageSize,
                            kPacketsPerPage, index, pageOffset);
    return Sealed(mode);
  }
  UpdatePacket Sealed(ProtocolMode mode) {
    buffers.SendPacket(mode, nullptr);
    return buffers.packetBuffer;
  }
};

// Recomputes the CRC by the rules of the given mode and compares it with the little-endian value
// stored in the answer, so an answer sealed for another mode fails.
bool AnswerCrcRight(const UpdatePacket& answer, ProtocolMode mode) {
  return PacketCrc(answer, mode) == ReadLe32(answer.data() + kPacketCrcOffset);
}

TEST(DeviceModel, RefusesWhatADeviceRefuses) {
  struct Case {
    const char* what;
    std::function<void(UpdateDeviceModel&, Host&)> feed;  // must end with one refused packet
  };
  const auto W = ProtocolMode::kW;
  const Case cases[] = {
      {"header with a wrong CRC",
       [&](UpdateDeviceModel& m, Host& h) {
         UpdatePacket p = h.Header(W);
         // Changed after sealing, so the stored CRC no longer fits the packet.
         p[61] ^= 1;
         m.OnPacket(p);
       }},
      {"header sealed in another mode than it names",
       [&](UpdateDeviceModel& m, Host& h) {
         UpdatePacket p = h.Header(W);
         p[1] = 'V';
         m.OnPacket(p);
       }},
      {"header with an unknown mode",
       [&](UpdateDeviceModel& m, Host& h) {
         h.buffers.BuildHeaderPacket(W, 38, 2000, kPageSize, kPacketsPerPage);
         // Set before sealing, unlike the cases above, so the CRC covers the odd mode byte and
         // cannot be the ground for refusal.
         h.buffers.packetBuffer[1] = 'X';
         m.OnPacket(h.Sealed(W));
       }},
      {"packet count not whole pages",
       [&](UpdateDeviceModel& m, Host& h) { m.OnPacket(h.Header(W, 20)); }},
      {"payload larger than its pages",
       [&](UpdateDeviceModel& m, Host& h) { m.OnPacket(h.Header(W, 19, 1025)); }},
      {"data before any header", [&](UpdateDeviceModel& m, Host& h) { m.OnPacket(h.Data(W, 0)); }},
      {"data out of sequence",
       [&](UpdateDeviceModel& m, Host& h) {
         m.OnPacket(h.Header(W));
         m.OnPacket(h.Data(W, 0));
         m.OnPacket(h.Data(W, 2));
       }},
      {"data sealed in the wrong mode",
       [&](UpdateDeviceModel& m, Host& h) {
         m.OnPacket(h.Header(W));
         m.OnPacket(h.Data(ProtocolMode::kU, 0));
       }},
      {"reset sealed with the byte form",
       [&](UpdateDeviceModel& m, Host& h) {
         h.buffers.SendResetPacket(kResetCommand, nullptr);
         UpdatePacket p = h.buffers.packetBuffer;
         SealPacket(p, ProtocolMode::kV);
         m.OnPacket(p);
       }},
      {"report of 64 bytes",
       [&](UpdateDeviceModel& m, Host& h) {
         const UpdatePacket p = h.Header(W);
         m.OnReport(std::span<const std::uint8_t>(p.data(), p.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UpdateDeviceModel model;
    Host host;
    const std::size_t acceptedBefore = model.PacketsAccepted();
    c.feed(model, host);
    ASSERT_EQ(model.Errors().size(), 1u);
    // The longest accepted run is in the out-of-sequence case: the header and packet 0 pass, then
    // packet 2 is refused.
    EXPECT_LE(model.PacketsAccepted() - acceptedBefore, 2u);
    EXPECT_FALSE(model.ImageComplete());
  }
}

TEST(DeviceModel, AnswersHeaderPagesAndResetInTheSessionMode) {
  for (ProtocolMode mode : {ProtocolMode::kU, ProtocolMode::kV, ProtocolMode::kW}) {
    UpdateDeviceModel model;
    Host host;
    std::iota(host.payload.begin(), host.payload.end(), 0);
    const auto header = model.OnPacket(host.Header(mode));
    ASSERT_TRUE(header.has_value());
    EXPECT_TRUE(AnswerCrcRight(*header, mode));
    for (std::uint16_t i = 0; i < 38; ++i) {
      const auto answer = model.OnPacket(host.Data(mode, i));
      // Just the packet that completes a page is answered: 18 and 37 of the 38.
      EXPECT_EQ(answer.has_value(), i % 19 == 18) << i;
    }
    EXPECT_TRUE(model.ImageComplete());
    EXPECT_EQ(model.Pages(), host.payload);
    // The header announced 2000 bytes, though the two pages hold 2048.
    EXPECT_EQ(model.Payload().size(), 2000u);
    host.buffers.SendResetPacket(kResetCommand, nullptr);
    const auto reset = model.OnPacket(host.buffers.packetBuffer);
    ASSERT_TRUE(reset.has_value());
    EXPECT_TRUE(AnswerCrcRight(*reset, mode));
    EXPECT_TRUE(model.ResetReceived());
    EXPECT_TRUE(model.Errors().empty());
  }
}

}  // namespace
}  // namespace brelmox::test
