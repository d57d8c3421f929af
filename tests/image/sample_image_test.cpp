// SPDX-License-Identifier: MIT
#include "image/sample_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

#include "image/device_table.h"
#include "image/firmware_image.h"
#include "image/model_table.h"

namespace brelmox {
namespace {

// Every device `--simulate` plugs in gets a sample that loads and fits it.
TEST(SampleImage, FitsEverySimulatedDevice) {
  for (const DeviceRow& row : DeviceRows()) {
    if (row.simulate.empty()) continue;
    SCOPED_TRACE(row.product);
    const SampleImage sample = MakeSampleImage(row.product);
    ProtocolMode mode = ProtocolMode::kV;
    const DeviceIdentity device{.connected = true,
                                .product = std::string(row.product),
                                .modelCode = ModelCodeForDevice(row.product, row.manufacturer)};
    FirmwareImage image;
    const LoadVerdict verdict = LoadImageBytes(image, sample.bytes, {mode, device});
    EXPECT_EQ(verdict.kind, LoadVerdict::Kind::kLoaded);
    EXPECT_TRUE(image.compatible);
  }
}

// The sample kept in the tree is the one the maker makes today.
TEST(SampleImage, KeptFileIsTheMakersKv874cSample) {
  std::ifstream file(BRELMOX_SOURCE_DIR "/res/sample-kv874c.dfu", std::ios::binary);
  ASSERT_TRUE(file) << "res/sample-kv874c.dfu is missing";
  const std::vector<std::uint8_t> kept{std::istreambuf_iterator<char>(file), {}};
  const SampleImage sample = MakeSampleImage("KV874C DFU");
  EXPECT_EQ(sample.fileName, "sample-KV874C.dfu");
  EXPECT_TRUE(kept == sample.bytes)
      << "remake it: build/debug/res/brelmox-make-sample \"KV874C DFU\" res/sample-kv874c.dfu";
}

}  // namespace
}  // namespace brelmox
