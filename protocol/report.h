// SPDX-License-Identifier: MIT
#pragma once
// The device's reports: report id 0x00, then one 64-byte packet. Every layer that moves
// reports (the protocol, the link, each system's HID layer, the simulated device) uses these.

#include <cstddef>

namespace brelmox {

inline constexpr std::size_t kPacketSize = 64;
inline constexpr std::size_t kReportSize = kPacketSize + 1;

}  // namespace brelmox
