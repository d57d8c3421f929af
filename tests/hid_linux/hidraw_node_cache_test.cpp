// SPDX-License-Identifier: MIT
// The hidraw node cache asks udev again only when the folder of the device nodes has changed,
// and every time when that folder cannot be stamped.

#include "hid/platform/linux/hidraw_node_cache.h"

#include <gtest/gtest.h>

namespace brelmox {
namespace {

struct FakeSystem {
  std::optional<FolderStamp> stamp = FolderStamp{1, 2, {100, 0}};
  std::vector<std::string> nodes{"/dev/hidraw0"};
  int enumerations = 0;
  int lookUps = 0;

  HidrawNodeCache::Source Source() {
    return {.stamp = [this] { return stamp; },
            .enumerate =
                [this] {
                  ++enumerations;
                  return nodes;
                },
            .describe = [this](dev_t node) -> std::optional<HidrawEntry> {
              ++lookUps;
              if (node != 7) return std::nullopt;
              HidrawEntry entry;
              entry.path = nodes.at(0);
              return entry;
            }};
  }
};

TEST(HidrawNodeCache, AsksAgainOnlyWhenTheFolderChanged) {
  FakeSystem system;
  HidrawNodeCache cache(system.Source());
  for (int poll = 0; poll < 5; ++poll) {
    EXPECT_EQ(cache.Nodes(), system.nodes);
    EXPECT_EQ(cache.Entry(7)->path, "/dev/hidraw0");
    EXPECT_FALSE(cache.Entry(8));
  }
  EXPECT_EQ(system.enumerations, 1);
  EXPECT_EQ(system.lookUps, 2);  // one for each node, a missing one included

  // A device came: its node changed the folder's time, even within the same second.
  system.nodes = {"/dev/hidraw0", "/dev/hidraw1"};
  system.stamp->modified.tv_nsec = 1;
  EXPECT_EQ(cache.Nodes(), system.nodes);
  EXPECT_EQ(cache.Entry(7)->path, "/dev/hidraw0");
  EXPECT_EQ(system.enumerations, 2);
  EXPECT_EQ(system.lookUps, 3);

  // Another folder mounted over /dev.
  system.stamp->inode = 3;
  cache.Nodes();
  EXPECT_EQ(system.enumerations, 3);
}

TEST(HidrawNodeCache, AsksEveryTimeWhenTheFolderCannotBeStamped) {
  FakeSystem system;
  system.stamp = std::nullopt;
  HidrawNodeCache cache(system.Source());
  for (int poll = 0; poll < 3; ++poll) {
    cache.Nodes();
    cache.Entry(7);
  }
  EXPECT_EQ(system.enumerations, 3);
  EXPECT_EQ(system.lookUps, 3);
}

}  // namespace
}  // namespace brelmox
