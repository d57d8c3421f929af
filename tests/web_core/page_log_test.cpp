// SPDX-License-Identifier: MIT
// The page's log of a visit on its own: a visit with no device says so, once and not at every
// look; a real device is not called simulated; and a long visit keeps its latest lines and says
// how many it dropped.
#include "web/page_log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace brelmox {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

PageLog RealDeviceLog() {
  using namespace std::chrono;
  const auto noon = sys_days{year{2027} / 1 / 1} + hours(12);
  return PageLog("brelmox-updater-web 1.0", "Chromium on Linux", "",
                 {.wall = [noon] { return std::chrono::system_clock::time_point(noon); }});
}

TEST(PageLog, AVisitWithNoDeviceSaysSoOnceAndNothingIsSimulated) {
  PageLog log = RealDeviceLog();
  for (int look = 0; look < 5; ++look) log.OnDeviceGone();
  const std::vector<std::string> lines = Lines(log.Text(""));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0],
            R"({"event":"log","program":"brelmox-updater-web 1.0","system":"Chromium on Linux",)"
            R"("started":"2027-01-01T12:00:00.000Z"})");
  EXPECT_EQ(lines[1], R"({"event":"no device","time":"2027-01-01T12:00:00.000Z"})");
  EXPECT_EQ(lines[2], R"({"event":"saved","time":"2027-01-01T12:00:00.000Z","device":"none"})");

  log.OnDeviceConnected({.path = "", .manufacturer = "QARVELT", .product = "KV874C DFU"});
  log.OnDeviceConnected({.path = "", .manufacturer = "QARVELT", .product = "KV874C DFU"});
  const std::vector<std::string> after = Lines(log.Text(""));
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[2].find(R"({"event":"device","time":)"), 0u);
  EXPECT_EQ(after[2].find("simulated"), std::string::npos);
  EXPECT_NE(after[3].find(R"("device":"KV874C flash unit")"), std::string::npos);
}

TEST(PageLog, ALongVisitKeepsItsLatestLinesAndCountsTheDropped) {
  PageLog log = RealDeviceLog();
  const std::size_t helps = PageLog::kLinesKept + 7;
  for (std::size_t i = 0; i < helps; ++i) log.Help("help " + std::to_string(i));
  const std::vector<std::string> lines = Lines(log.Text(""));
  ASSERT_EQ(lines.size(), 3 + PageLog::kLinesKept);
  EXPECT_EQ(lines[1], R"({"event":"dropped","lines":7})");
  EXPECT_NE(lines[2].find(R"("text":"help 7")"), std::string::npos);
  EXPECT_NE(lines.end()[-2].find("\"help " + std::to_string(helps - 1) + "\""), std::string::npos);
}

}  // namespace
}  // namespace brelmox
