// SPDX-License-Identifier: MIT
#include "image/sample_image.h"

#include "image/image_writer.h"

namespace brelmox {
namespace {

constexpr std::string_view kDfuSuffix = " DFU";
// 120 pages: long enough to watch the bar move at the pace of a real link.
constexpr std::size_t kSamplePayloadSize = 120 * 1024;

std::vector<std::uint8_t> SamplePayload() {
  std::vector<std::uint8_t> payload(kSamplePayloadSize);
  // The fixed start value makes the payload the same on every call; the unsigned arithmetic wraps
  // modulo 2^32.
  std::uint32_t state = 0x2F7A2F7A;
  for (std::uint8_t& byte : payload) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat after short periods.
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return payload;
}

}  // namespace

SampleImage MakeSampleImage(std::string_view product) {
  // "KV874C DFU" gives "KV874C"; a product without the suffix gets the fixed name.
  const std::string name = product.ends_with(kDfuSuffix)
                               ? std::string(product.substr(0, product.size() - kDfuSuffix.size()))
                               : std::string("KV731C");
  const std::vector<std::uint8_t> payload = SamplePayload();
  // The tag "1.0" selects the widest layout, which leaves 32 bytes for the name.
  return {.fileName = "sample-" + name + ".dfu",
          .bytes = BuildImageFile(
              {.formatTag = "1.0", .name = name, .version = "2.00", .payload = payload})};
}

}  // namespace brelmox
