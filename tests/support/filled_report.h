// SPDX-License-Identifier: MIT
#pragma once
// A 65-byte output or input report for the HID layers' tests: report id 0x00, then 64 bytes of
// `fill`.

#include <cstdint>
#include <vector>

namespace brelmox {

inline std::vector<std::uint8_t> FilledReport(std::uint8_t fill) {
  std::vector<std::uint8_t> report(65, fill);
  report[0] = 0x00;
  return report;
}

}  // namespace brelmox
