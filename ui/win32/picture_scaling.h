// SPDX-License-Identifier: MIT
#pragma once
// Scales a picture by area averaging: each pixel of the result is the mean of the part of the
// picture it covers, each source pixel weighted by the share of it that is covered. Enlarging
// by a whole factor repeats each pixel exactly; other factors blend only the pixels that a
// border between two source pixels crosses. Colours are weighted by their opacity, so fully
// transparent pixels add nothing to a colour.

#include <vector>

namespace brelmox::win32 {

// Red, green and blue 0 to 255; opacity 0 (none) to 1 (full).
struct Rgba {
  float red = 0;
  float green = 0;
  float blue = 0;
  float alpha = 0;
};

// `picture` holds width × height pixels, top row first; the result target width × target
// height. Sizes of 0 or less give an empty result.
std::vector<Rgba> ScaleByAreaAverage(const std::vector<Rgba>& picture, int width, int height,
                                     int targetWidth, int targetHeight);

}  // namespace brelmox::win32
