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
  // A time that has passed is not rounded up as a time still to come is.
  EXPECT_EQ(FormatElapsed(2.1), "0:02");
  EXPECT_EQ(FormatElapsed(2.6), "0:03");

  const ProgressFigures half = ComputeProgress(1024, 2048, 2.0);
  EXPECT_DOUBLE_EQ(half.percent, 50.0);
  EXPECT_EQ(ProgressBarLine(half, 10),
            "[#####-----]  50.0%  1.0 KiB / 2.0 KiB  512 B/s  0:02 left");
  // No speed from too short a time, and none before the first byte.
  EXPECT_FALSE(ComputeProgress(1024, 2048, 0.01).bytesPerSecond);
  EXPECT_FALSE(ComputeProgress(0, 2048, 5).secondsLeft);
  EXPECT_DOUBLE_EQ(ComputeProgress(0, 0, 0).percent, 100.0);
}

// The terminal's line never takes more than the columns it is given, however large the figures;
// it says less as they narrow, the percentage last.
TEST(ProgressFormat, TheProgressLineFitsTheTerminal) {
  struct Case {
    std::size_t width;
    const char* says;  // what the line still holds at that width
  };
  const Case cases[] = {
      {79, " / "}, {59, "left"}, {39, "left"}, {20, "%"}, {7, "%"},
  };
  const ProgressFigures figures[] = {
      ComputeProgress(0, 2048, 0),
      ComputeProgress(700 * 1024 * 1024, 900 * 1024 * 1024, 3000.0),
  };
  for (const ProgressFigures& f : figures) {
    for (const Case& c : cases) {
      const std::string line = FittedProgressLine(f, c.width);
      EXPECT_LE(line.size(), c.width) << line;
      EXPECT_NE(line.find(c.says), std::string::npos) << c.width << ": " << line;
    }
  }
  // With room enough, the whole line with its widest bar.
  const ProgressFigures half = ComputeProgress(1024, 2048, 2.0);
  EXPECT_EQ(FittedProgressLine(half, 79), ProgressBarLine(half, 30));
}

}  // namespace
}  // namespace brelmox::cli
