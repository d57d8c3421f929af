// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "hid/platform/linux/linux_hidraw_reports.h"

namespace brelmox {
namespace {

// Checks the two report rules on plain byte buffers: input reports gain a leading zero id, and
// output reports must already have one and be exactly 65 bytes long.
TEST(FrameInputReport, PutsReportIdZeroInFrontOnlyWhenItFits) {
  for (const std::size_t rawLength : {std::size_t{64}, std::size_t{10}, std::size_t{65}}) {
    SCOPED_TRACE(rawLength);
    std::vector<std::uint8_t> raw(rawLength);
    // Values start at 1, so no data byte can pass for the zero id.
    for (std::size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<std::uint8_t>(i + 1);
    std::array<std::uint8_t, 65> out;
    out.fill(0xEE);

    const std::size_t framed = FrameInputReport(raw, out);
    // 64 raw bytes fill the buffer exactly; 65 would need 66.
    if (rawLength + 1 > out.size()) {
      EXPECT_EQ(framed, 0u);
      EXPECT_EQ(out[0], 0xEE);  // nothing written
      continue;
    }
    EXPECT_EQ(framed, rawLength + 1);
    EXPECT_EQ(out[0], 0x00);
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), out.begin() + 1));
  }
}

TEST(IsWholeOutputReport, OnlyOneWholeReportWithIdZero) {
  // 66 bytes, so that the over-long length still lies inside the array.
  std::array<std::uint8_t, 66> bytes{};
  EXPECT_TRUE(IsWholeOutputReport(bytes.data(), 65));
  EXPECT_FALSE(IsWholeOutputReport(bytes.data(), 64));
  EXPECT_FALSE(IsWholeOutputReport(bytes.data(), 66));
  EXPECT_FALSE(IsWholeOutputReport(nullptr, 65));
  bytes[0] = 0x01;
  EXPECT_FALSE(IsWholeOutputReport(bytes.data(), 65));
}

}  // namespace
}  // namespace brelmox
