// SPDX-License-Identifier: MIT
// brelmox-make-sample PRODUCT FILE: writes the simulated demonstration's sample image for the
// device with this HID product string. res/sample-kv874c.dfu was made with
//
//   build/debug/res/brelmox-make-sample "KV874C DFU" res/sample-kv874c.dfu
//
// and is kept in the tree, so that a build for another system need not run what it builds.

#include <cstdio>
#include <fstream>

#include "image/sample_image.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: brelmox-make-sample PRODUCT FILE\n");
    return 2;
  }
  const brelmox::SampleImage sample = brelmox::MakeSampleImage(argv[1]);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(sample.bytes.data()),
            static_cast<std::streamsize>(sample.bytes.size()));
  if (!out.flush()) {
    std::fprintf(stderr, "brelmox-make-sample: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
