// SPDX-License-Identifier: MIT
#include "cli/text/progress_format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "protocol/packets.h"

namespace brelmox::cli {

namespace {

std::string Printf(const char* format, double value, const char* unit) {
  char text[64];
  std::snprintf(text, sizeof text, format, value, unit);
  return text;
}

}  // namespace

std::string FormatBytes(std::uint64_t bytes) {
  if (bytes < 1024) return std::to_string(bytes) + " B";
  const double kib = static_cast<double>(bytes) / 1024.0;
  if (kib < 1024.0) return Printf("%.1f %s", kib, "KiB");
  return Printf("%.2f %s", kib / 1024.0, "MiB");
}

std::string FormatSpeed(std::optional<double> bytesPerSecond) {
  if (!bytesPerSecond || !std::isfinite(*bytesPerSecond) || *bytesPerSecond < 0) return "-";
  return FormatBytes(static_cast<std::uint64_t>(std::llround(*bytesPerSecond))) + "/s";
}

namespace {

std::string ClockText(long total) {
  const long h = total / 3600;
  const long m = total / 60 % 60;
  const long s = total % 60;
  char text[32];
  if (h > 0) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", h, m, s);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", m, s);
  }
  return text;
}

bool Showable(std::optional<double> seconds) {
  return seconds && std::isfinite(*seconds) && *seconds >= 0 && *seconds <= 359999;
}

}  // namespace

std::string FormatDuration(std::optional<double> seconds) {
  if (!Showable(seconds)) return "--:--";
  return ClockText(static_cast<long>(std::ceil(*seconds)));
}

std::string FormatElapsed(double seconds) {
  if (!Showable(seconds)) return "--:--";
  return ClockText(std::lround(seconds));
}

std::uint64_t BytesForPackets(std::uint32_t packetsSent, std::uint32_t payloadSize) {
  const std::uint64_t pages = packetsSent / kPacketsPerPage;
  const std::uint64_t inPage = std::min<std::uint64_t>(
      std::uint64_t{packetsSent % kPacketsPerPage} * kDataBytesPerPacket, kPageSize);
  return std::min<std::uint64_t>(pages * kPageSize + inPage, payloadSize);
}

ProgressFigures ComputeProgress(std::uint64_t bytesDone, std::uint64_t bytesTotal,
                                double secondsElapsed) {
  ProgressFigures figures;
  figures.bytesDone = std::min(bytesDone, bytesTotal);
  figures.bytesTotal = bytesTotal;
  figures.percent = bytesTotal == 0 ? 100.0
                                    : 100.0 * static_cast<double>(figures.bytesDone) /
                                          static_cast<double>(bytesTotal);
  // Too short a time gives wild figures; say nothing until a tenth of a second has passed.
  if (secondsElapsed >= 0.1 && figures.bytesDone > 0) {
    const double speed = static_cast<double>(figures.bytesDone) / secondsElapsed;
    figures.bytesPerSecond = speed;
    figures.secondsLeft = static_cast<double>(bytesTotal - figures.bytesDone) / speed;
  }
  return figures;
}

std::string ProgressBar(double percent, int barWidth) {
  barWidth = std::max(barWidth, 1);
  const int filled = std::clamp(static_cast<int>(percent / 100.0 * barWidth), 0, barWidth);
  std::string bar = "[";
  bar.append(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(barWidth - filled), '-');
  return bar + "]";
}

std::string ProgressBarLine(const ProgressFigures& figures, int barWidth) {
  return ProgressBar(figures.percent, barWidth) + " " + ProgressPlainLine(figures);
}

std::string FittedProgressLine(const ProgressFigures& figures, std::size_t width) {
  constexpr int kWidestBar = 30;
  constexpr int kNarrowestBar = 6;
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", figures.percent);
  const std::string left = "  " + FormatDuration(figures.secondsLeft) + " left";
  // From the most said to the least; the first that fits with a bar of some width wins.
  const std::string details[] = {
      ProgressPlainLine(figures),
      percent + ("  " + FormatSpeed(figures.bytesPerSecond)) + left,
      percent + left,
      percent,
  };
  for (const std::string& detail : details) {
    const int room = static_cast<int>(width) - static_cast<int>(detail.size()) - 3;
    if (room >= kNarrowestBar) {
      return ProgressBar(figures.percent, std::min(room, kWidestBar)) + " " + detail;
    }
  }
  return std::string(percent).substr(0, width);
}

std::string ProgressPlainLine(const ProgressFigures& figures) {
  char percent[16];
  std::snprintf(percent, sizeof percent, "%5.1f%%", figures.percent);
  return std::string(percent) + "  " + FormatBytes(figures.bytesDone) + " / " +
         FormatBytes(figures.bytesTotal) + "  " + FormatSpeed(figures.bytesPerSecond) + "  " +
         FormatDuration(figures.secondsLeft) + " left";
}

}  // namespace brelmox::cli
