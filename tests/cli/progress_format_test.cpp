// SPDX-License-Identifier: MIT
// The figures the progress display shows.

#include "cli/text/progress_format.h"

#include <gtest/gtest.h>

namespace brelmox::cli {
namespace {

TEST(ProgressFormat, BytesCarriedByThePacketsSent) {
  struct Case {
    std::uint32_t packets;
    std::uint32_t payloadSize;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {0, 2048, 0},
      {1, 2048, 56},
      {18, 2048, 1008},
      {19, 2048, 1024},
      {20, 2048, 1080},
      {38, 2048, 2048},
      {19, 1028, 1024},
      {38, 1028, 1028},  // the fill of the last page is not
                         // counted
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BytesForPackets(c.packets, c.payloadSize), c.bytes)
        << c.packets << " packets of " << c.payloadSize;
  }
}

TEST(ProgressFormat, Texts) {
  EXPECT_EQ(FormatBytes(1023), "1023 B");
  EXPECT_EQ(FormatBytes(1536), "1.5 KiB");
  EXPECT_EQ(FormatBytes(3 * 1024 * 1024), "3.00 MiB");
  EXPECT_EQ(FormatSpeed(std::nullopt), "-");
  EXPECT_EQ(FormatSpeed(2048.0), "2.0 KiB/s");
  EXPECT_EQ(FormatDuration(std::nullopt), "--:--");
  EXPECT_EQ(FormatDuration(7.2), "0:08");
  EXPECT_EQ(FormatDuration(3723), "1:02:03");

  const ProgressFigures half = ComputeProgress(1024, 2048, 2.0);
  EXPECT_DOUBLE_EQ(half.percent, 50.0);
  EXPECT_EQ(ProgressBarLine(half, 10),
            "[#####-----]  50.0%  1.0 KiB / 2.0 KiB  512 B/s  0:02 left");
  // No speed from too short a time, and none before the first byte.
  EXPECT_FALSE(ComputeProgress(1024, 2048, 0.01).bytesPerSecond);
  EXPECT_FALSE(ComputeProgress(0, 2048, 5).secondsLeft);
  EXPECT_DOUBLE_EQ(ComputeProgress(0, 0, 0).percent, 100.0);
}

}  // namespace
}  // namespace brelmox::cli
