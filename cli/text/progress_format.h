// SPDX-License-Identifier: MIT
#pragma once
// Texts of the update's progress: sizes, speeds, times left and the terminal's progress bar.

#include <cstdint>
#include <optional>
#include <string>

namespace brelmox::cli {

// "512 B", "12.0 KiB", "3.37 MiB".
std::string FormatBytes(std::uint64_t bytes);
// "45.2 KiB/s"; "-" when no speed is known yet.
std::string FormatSpeed(std::optional<double> bytesPerSecond);
// A time still to come, rounded up: "0:07", "12:05", "1:02:03"; "--:--" when unknown.
std::string FormatDuration(std::optional<double> seconds);
// A time that has passed, rounded to the nearest second: 2.1 s is "0:02".
std::string FormatElapsed(double seconds);

// Payload bytes carried by the first `packetsSent` data packets: a page of 1024 bytes takes 19
// packets, the first 18 with 56 bytes each and the last with the page's remaining 16. Never
// more than `payloadSize`.
std::uint64_t BytesForPackets(std::uint32_t packetsSent, std::uint32_t payloadSize);

// One moment of an update, as the progress display shows it.
struct ProgressFigures {
  double percent = 0;  // 0 to 100
  std::uint64_t bytesDone = 0;
  std::uint64_t bytesTotal = 0;
  std::optional<double> bytesPerSecond;  // unknown until some time has passed
  std::optional<double> secondsLeft;
};

// Speed and time left from the bytes done and the seconds since the data began to flow.
ProgressFigures ComputeProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                                double secondsElapsed);

// "[#####-----]": `percent` as a bar `barWidth` characters wide between the brackets.
std::string ProgressBar(double percent, int barWidth);
// "[##########----------]  50.0%  12.0 KiB / 24.0 KiB  8.0 KiB/s  0:02 left" for a terminal,
// with a bar `barWidth` characters wide between the brackets.
std::string ProgressBarLine(const ProgressFigures& figures, int barWidth = 30);
// The terminal's progress line in at most `width` columns: the bar shortens first, then the
// sizes and the speed go, down to the bar and the percentage alone.
std::string FittedProgressLine(const ProgressFigures& figures, std::size_t width);
// " 50.0%  12.0 KiB / 24.0 KiB  8.0 KiB/s  0:02 left" for logs and pipes.
std::string ProgressPlainLine(const ProgressFigures& figures);

}  // namespace brelmox::cli
