// SPDX-License-Identifier: MIT
#pragma once
// Which file a path leads to, whatever the spelling: two paths name the same file when their
// identities are equal (through hard and symbolic links, "./x" against "/home/u/x").

#include <cstdint>

namespace brelmox::cli {

struct FileIdentity {
  std::uint64_t volume = 0;  // the device number; on Windows the volume's serial number
  std::uint64_t file = 0;    // the inode number; on Windows the file id
  bool operator==(const FileIdentity&) const = default;
};

}  // namespace brelmox::cli
