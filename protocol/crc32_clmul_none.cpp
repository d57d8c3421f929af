// SPDX-License-Identifier: MIT
#include "protocol/crc32_engine.h"

namespace brelmox::crc32_detail {

// Processors without a carry-less multiply path use the portable tables only.
FoldBlocksFn CarrylessFold() {
  return nullptr;
}

}  // namespace brelmox::crc32_detail
