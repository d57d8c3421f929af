// SPDX-License-Identifier: MIT
// The one order of version texts by which the newest image is chosen.

#include "image/version_order.h"

#include <gtest/gtest.h>

namespace brelmox {
namespace {

TEST(VersionOrderTest, OlderNewerAndTies) {
  struct Case {
    const char* older;
    const char* newer;
  };
  // Numbers compared as numbers, part by part; text runs by their bytes without case; a
  // number after text; a text that stops first is the older.
  for (const Case& c :
       {Case{"V1.9", "V1.10"}, Case{"1.2.9", "1.10.0"}, Case{"V1.0", "V1.0.1"},
        Case{"1.0", "1.0rc"}, Case{"V2", "2"}, Case{"1.0.2", "1.0.b"}, Case{"A", "b"},
        Case{"", "0"}, Case{"V9", "V99999999999999999999999"}, Case{"2026-12", "2027-01"}}) {
    EXPECT_LT(CompareVersions(c.older, c.newer), 0) << c.older << " < " << c.newer;
    EXPECT_GT(CompareVersions(c.newer, c.older), 0) << c.newer << " > " << c.older;
  }
  for (const Case& c :
       {Case{"V1.01", "v1.1"}, Case{"1.0", "1.0"}, Case{"", ""}, Case{"v007", "V7"}}) {
    EXPECT_EQ(CompareVersions(c.older, c.newer), 0) << c.older << " ties " << c.newer;
  }
}

}  // namespace
}  // namespace brelmox
