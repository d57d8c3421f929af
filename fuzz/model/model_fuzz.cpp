// SPDX-License-Identifier: MIT
// Arbitrary device strings and image header slots through the model table: the device side
// always names a model, the image side fills every output field, and a fit by code follows the
// AND rule.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "image/model_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  FuzzedDataProvider input(data, size);
  const std::string product = UpperCased(input.ConsumeRandomLengthString(64));
  const std::string manufacturer = UpperCased(input.ConsumeRandomLengthString(64));
  const std::string nameSlot = input.ConsumeRandomLengthString(40);
  const std::string versionSlot = input.ConsumeRemainingBytesAsString();

  const ModelCode deviceCode = ModelCodeForDevice(product, manufacturer);
  if (deviceCode == 0) std::abort();

  MatchOutput out;
  const bool fits = MatchImage({nameSlot, versionSlot, product, deviceCode}, out);
  const std::string_view storedName = std::string_view(nameSlot).substr(0, nameSlot.find('\0'));
  const std::string_view version = std::string_view(versionSlot).substr(0, versionSlot.find('\0'));
  if (out.name != UpperCased(storedName)) std::abort();
  // The version is shown whole, at the end of the firmware text.
  if (!out.firmwareText.ends_with(version)) std::abort();
  if (out.modelCode != 0 && fits != CodesFit(out.modelCode, deviceCode)) std::abort();
  if (out.modelCode == 0 && out.mode != ProtocolMode::kW) std::abort();
  return 0;
}
