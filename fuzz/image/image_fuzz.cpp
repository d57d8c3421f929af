// SPDX-License-Identifier: MIT
// Arbitrary bytes as an image file: the loader must refuse or load them without reading
// outside the file, and a loaded image must hold the counts the transfer relies on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "image/firmware_image.h"
#include "protocol/crc32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  ProtocolMode mode = ProtocolMode::kV;
  // Half the inputs see a connected device, so the step after the match runs too.
  const DeviceIdentity device{
      .connected = size % 2 == 0, .product = "KV874C DFU", .modelCode = 0x3920};
  FirmwareImage image;
  const LoadVerdict verdict = LoadImageBytes(image, std::span(data, size), {mode, device});

  if (verdict.kind == LoadVerdict::Kind::kLoaded) {
    // Loaded: the payload is whole pages and the counts match it.
    if (!image.payload || image.payload->size() % image.pageSize != 0 ||
        image.payload->size() < image.payloadSize ||
        image.payload->size() - image.payloadSize >= image.pageSize ||
        image.totalPackets != image.payload->size() / image.pageSize * image.packetsPerPage ||
        image.payloadSize + image.headerLength != size) {
      __builtin_trap();
    }
  } else if (image.compatible) {
    __builtin_trap();  // a refused file can never start a transfer
  }
  return 0;
}
