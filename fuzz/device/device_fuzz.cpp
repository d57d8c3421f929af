// SPDX-License-Identifier: MIT
// Arbitrary output reports fed to the device model. Each step takes one control byte and one
// packet: the control byte may seal the packet with the right CRC and give a data packet the due
// index, so that the fuzzer gets past the header into pages. Whatever comes, the device answers
// or logs an error (never both, never neither), seals every answer in its session's form, and
// never holds more pages than its header announced.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <vector>

#include "protocol/device/update_device_model.h"

namespace brelmox {
namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::uint32_t StoredCrc(const UpdatePacket& packet) {
  std::uint32_t crc = 0;
  for (int i = 3; i >= 0; --i) crc = crc << 8 | packet[kPacketCrcOffset + i];
  return crc;
}

void Seal(UpdatePacket& packet, ProtocolMode mode) {
  const std::uint32_t crc = PacketCrc(packet, mode);
  for (int i = 0; i < 4; ++i)
    packet[kPacketCrcOffset + i] = static_cast<std::uint8_t>(crc >> 8 * i);
}

}  // namespace
}  // namespace brelmox

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  FuzzedDataProvider input(data, size);
  UpdateDeviceModel model;
  while (input.remaining_bytes() > 0) {
    const std::uint8_t control = input.ConsumeIntegral<std::uint8_t>();
    UpdatePacket packet{};
    const std::vector<std::uint8_t> bytes = input.ConsumeBytes<std::uint8_t>(kPacketSize);
    std::copy(bytes.begin(), bytes.end(), packet.begin());
    const auto& session = model.CurrentSession();
    if (control & 0x04 && packet[0] == kDataCommand) {
      packet[2] = static_cast<std::uint8_t>(model.NextPacketIndex());
      packet[3] = static_cast<std::uint8_t>(model.NextPacketIndex() >> 8);
    }
    if (control & 0x02) {
      const bool header = packet[0] == kHeaderCommand;
      const ProtocolMode mode = header ? static_cast<ProtocolMode>(packet[1])
                                : session && packet[0] == kDataCommand ? session->mode
                                                                       : ProtocolMode::kW;
      Seal(packet, mode);
    }

    const std::size_t errorsBefore = model.Errors().size();
    const std::size_t acceptedBefore = model.PacketsAccepted();
    std::optional<UpdatePacket> answer;
    if (control & 0x01) {
      // A whole report, or one of a wrong length or report id.
      std::vector<std::uint8_t> report(1 + kPacketSize);
      report[0] = control & 0x08 ? control : 0;
      std::copy(packet.begin(), packet.end(), report.begin() + 1);
      if (control & 0x10) report.resize(control >> 5);
      answer = model.OnReport(report);
    } else {
      answer = model.OnPacket(packet);
    }
    const bool refused = model.Errors().size() == errorsBefore + 1;
    const bool accepted = model.PacketsAccepted() == acceptedBefore + 1;
    Check(refused != accepted);
    Check(!(answer && refused));

    if (answer) {
      Check(StoredCrc(*answer) == PacketCrc(*answer, session ? session->mode : ProtocolMode::kW));
    }
    Check(model.Pages().size() % kPageSize == 0);
    if (session) {
      Check(model.NextPacketIndex() <= session->totalPackets);
      Check(model.Pages().size() <=
            std::size_t{session->totalPackets} / kPacketsPerPage * kPageSize);
      Check(model.Payload().size() <= session->payloadSize);
      if (model.ImageComplete()) Check(model.Payload().size() == session->payloadSize);
    } else {
      Check(model.Pages().empty());
    }
  }
  return 0;
}
