// SPDX-License-Identifier: MIT
#include "web/web_sim_device.h"

namespace brelmox {

std::optional<UpdatePacket> WebSimDevice::OnPacket(
    std::span<const std::uint8_t, kPacketSize> packet) {
  if (gone_) return std::nullopt;
  // Counts from 0 and includes reports the model leaves unanswered.
  const std::size_t n = reports_++;
  const bool struck = device_.fault != SimulatedFault::kNone && n == FaultReport(device_.fault);
  if (struck && device_.fault == SimulatedFault::kUnplug) {
    gone_ = true;
    return std::nullopt;
  }
  // The model takes the report even when a stall or a bad checksum strikes, so only the answer is
  // lost or altered.
  std::optional<UpdatePacket> answer = model_.OnPacket(packet);
  if (!struck || !answer) return answer;
  if (device_.fault == SimulatedFault::kStall) return std::nullopt;
  (*answer)[kPacketCrcOffset] ^= 0xFF;  // kBadCrc
  return answer;
}

}  // namespace brelmox
