// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_hidraw_reports.h"

#include <algorithm>

namespace brelmox {

// Puts a zero report id before the bytes of a read, and checks the shape of an outgoing report.
std::size_t FrameInputReport(std::span<const std::uint8_t> raw, std::span<std::uint8_t> out) {
  if (raw.size() + 1 > out.size()) return 0;
  out[0] = 0x00;
  std::copy(raw.begin(), raw.end(), out.begin() + 1);
  return raw.size() + 1;
}

bool IsWholeOutputReport(const std::uint8_t* data, std::size_t length) {
  // Null and length are tested first, because data[0] may be read only after them.
  return data != nullptr && length == kReportSize && data[0] == 0x00;
}

}  // namespace brelmox
