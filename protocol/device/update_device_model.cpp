// SPDX-License-Identifier: MIT
#include "protocol/device/update_device_model.h"

#include <algorithm>

#include "protocol/byte_order.h"

namespace brelmox {
namespace {

bool KnownMode(std::uint8_t byte) {
  return byte == static_cast<std::uint8_t>(ProtocolMode::kU) ||
         byte == static_cast<std::uint8_t>(ProtocolMode::kV) ||
         byte == static_cast<std::uint8_t>(ProtocolMode::kW);
}

bool CrcRight(const UpdatePacket& packet, ProtocolMode mode) {
  return PacketCrc(packet, mode) == ReadLe32(packet.data() + kPacketCrcOffset);
}

}  // namespace

std::optional<UpdatePacket> UpdateDeviceModel::OnReport(std::span<const std::uint8_t> report) {
  if (report.size() != kReportSize || report[0] != 0x00) {
    return Reject("report of " + std::to_string(report.size()) + " bytes or with a report id");
  }
  return OnPacket(report.subspan<1, kPacketSize>());
}

std::optional<UpdatePacket> UpdateDeviceModel::OnPacket(
    std::span<const std::uint8_t, kPacketSize> bytes) {
  UpdatePacket packet;
  std::copy(bytes.begin(), bytes.end(), packet.begin());
  switch (packet[0]) {
    case kHeaderCommand:
      return OnHeader(packet);
    case kDataCommand:
      return OnData(packet);
    case kResetCommand:
      return OnReset(packet);
    default:
      return Reject("unknown command " + std::to_string(packet[0]));
  }
}

std::optional<UpdatePacket> UpdateDeviceModel::OnHeader(const UpdatePacket& packet) {
  if (!KnownMode(packet[1])) return Reject("header with unknown mode " + std::to_string(packet[1]));
  Session s;
  s.mode = static_cast<ProtocolMode>(packet[1]);
  if (!CrcRight(packet, s.mode)) return Reject("header CRC wrong");
  s.totalPackets = ReadLe16(packet.data() + 2);
  s.payloadSize = ReadLe32(packet.data() + 4);
  s.pageSize = ReadLe16(packet.data() + 8);
  s.packetsPerPage = ReadLe16(packet.data() + 10);
  const std::uint32_t pages = s.totalPackets / kPacketsPerPage;
  if (s.pageSize != kPageSize || s.packetsPerPage != kPacketsPerPage ||
      s.totalPackets % kPacketsPerPage != 0 || s.payloadSize > pages * kPageSize ||
      (pages > 0 && s.payloadSize <= (pages - 1) * kPageSize)) {
    return Reject("header counts do not agree");
  }
  session_ = s;
  pages_.clear();
  pages_.reserve(std::size_t{pages} * kPageSize);
  nextIndex_ = 0;
  resetReceived_ = false;
  return Answer(kHeaderCommand);
}

std::optional<UpdatePacket> UpdateDeviceModel::OnData(const UpdatePacket& packet) {
  if (!session_) return Reject("data packet before any header");
  if (!CrcRight(packet, session_->mode)) return Reject("data packet CRC wrong");
  const std::uint16_t index = ReadLe16(packet.data() + 2);
  if (index != nextIndex_ || index >= session_->totalPackets) {
    return Reject("data packet " + std::to_string(index) + " where " + std::to_string(nextIndex_) +
                  " was due");
  }
  const std::size_t k = index % kPacketsPerPage;
  const std::size_t offset = k * kDataBytesPerPacket;
  const std::size_t count = std::min<std::size_t>(kDataBytesPerPacket, kPageSize - offset);
  std::copy_n(packet.begin() + 4, count, page_.begin() + offset);
  ++nextIndex_;
  if (k + 1 < kPacketsPerPage) {
    ++accepted_;
    return std::nullopt;  // the page goes on: no answer inside a page
  }
  pages_.insert(pages_.end(), page_.begin(), page_.end());
  return Answer(kDataCommand);
}

std::optional<UpdatePacket> UpdateDeviceModel::OnReset(const UpdatePacket& packet) {
  if (!CrcRight(packet, ProtocolMode::kW)) return Reject("reset CRC wrong");
  if (std::any_of(packet.begin() + 1, packet.begin() + kPacketCrcOffset,
                  [](std::uint8_t b) { return b != 0; })) {
    return Reject("reset packet not zero-filled");
  }
  resetReceived_ = true;
  return Answer(kResetCommand);
}

std::optional<UpdatePacket> UpdateDeviceModel::Reject(std::string error) {
  errors_.push_back(std::move(error));
  return std::nullopt;
}

UpdatePacket UpdateDeviceModel::Answer(std::uint8_t command) {
  ++accepted_;
  const auto pages = static_cast<std::uint16_t>(pages_.size() / kPageSize);
  return MakeAnswer(command, pages, session_ ? session_->mode : ProtocolMode::kW);
}

UpdatePacket UpdateDeviceModel::MakeAnswer(std::uint8_t command, std::uint16_t pages,
                                           ProtocolMode mode) {
  UpdatePacket answer{};
  answer[0] = command;
  answer[2] = static_cast<std::uint8_t>(pages);
  answer[3] = static_cast<std::uint8_t>(pages >> 8);
  const std::uint32_t crc = PacketCrc(answer, mode);
  for (int i = 0; i < 4; ++i)
    answer[kPacketCrcOffset + i] = static_cast<std::uint8_t>(crc >> 8 * i);
  return answer;
}

std::vector<std::uint8_t> UpdateDeviceModel::Payload() const {
  if (!session_) return {};
  const std::size_t size = std::min<std::size_t>(session_->payloadSize, pages_.size());
  return {pages_.begin(), pages_.begin() + static_cast<std::ptrdiff_t>(size)};
}

bool UpdateDeviceModel::ImageComplete() const {
  return session_ && nextIndex_ == session_->totalPackets &&
         pages_.size() == std::size_t{session_->totalPackets} / kPacketsPerPage * kPageSize;
}

}  // namespace brelmox
