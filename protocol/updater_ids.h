// SPDX-License-Identifier: MIT
#pragma once
// The USB vendor and product id every device reports in its update mode: what the link looks
// for and what the simulated bus plugs in.

#include <cstdint>

namespace brelmox {

inline constexpr std::uint16_t kUpdaterVendorId = 0x2F7A;
inline constexpr std::uint16_t kUpdaterProductId = 0x2F7A;

}  // namespace brelmox
