// SPDX-License-Identifier: MIT
#include "ui/win32/picture_scaling.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace brelmox::win32 {
namespace {

// A target pixel's list of shares adds up to a weight of 1, apart from rounding.
struct Share {
  int source;
  double weight;  // the covered part of the source pixel over the target pixel's whole width
};

// For each of `to` target pixels along one axis, the source pixels of `from` it covers.
std::vector<std::vector<Share>> SharesAlong(int from, int to) {
  std::vector<std::vector<Share>> shares(static_cast<std::size_t>(to));
  // Source pixels per target pixel. From 3 to 2 the step is 1.5: target 0 spans 0 to 1.5 and takes
  // source 0 at 1/1.5 = 2/3 and source 1 at 0.5/1.5 = 1/3.
  const double step = static_cast<double>(from) / to;
  for (int t = 0; t < to; ++t) {
    const double begin = t * step;
    const double end = (t + 1) * step;
    // Rounding can leave the last end a hair above `from`, where ceil would give from + 1 and a
    // source index past the picture.
    const int last = std::min(from, static_cast<int>(std::ceil(end)));
    for (int s = static_cast<int>(std::floor(begin)); s < last; ++s) {
      const double covered = std::min(end, s + 1.0) - std::max(begin, static_cast<double>(s));
      if (covered > 0) shares[static_cast<std::size_t>(t)].push_back({s, covered / step});
    }
  }
  return shares;
}

}  // namespace

std::vector<Rgba> ScaleByAreaAverage(const std::vector<Rgba>& picture, int width, int height,
                                     int targetWidth, int targetHeight) {
  // The signs are tested first: a negative size cast to size_t would turn huge, and SharesAlong
  // divides by the target size.
  if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 ||
      picture.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return {};
  }
  const auto columns = SharesAlong(width, targetWidth);
  const auto rows = SharesAlong(height, targetHeight);
  std::vector<Rgba> result(static_cast<std::size_t>(targetWidth) * targetHeight);
  for (int y = 0; y < targetHeight; ++y) {
    for (int x = 0; x < targetWidth; ++x) {
      // Opacity-weighted sums of the colours, then divided by the opacity found.
      double red = 0, green = 0, blue = 0, alpha = 0;
      for (const Share& row : rows[static_cast<std::size_t>(y)]) {
        for (const Share& column : columns[static_cast<std::size_t>(x)]) {
          const Rgba& p = picture[static_cast<std::size_t>(row.source) * width + column.source];
          // A pixel's share of the area is the product of its two axis shares. Half opaque red 255
          // and half clear sums to red 127.5 and alpha 0.5, so the division restores 255.
          const double weight = row.weight * column.weight * p.alpha;
          red += p.red * weight;
          green += p.green * weight;
          blue += p.blue * weight;
          alpha += weight;
        }
      }
      Rgba& out = result[static_cast<std::size_t>(y) * targetWidth + x];
      // With no opacity found the pixel keeps its zero default, which also avoids 0 / 0.
      if (alpha > 0) {
        out = {static_cast<float>(red / alpha), static_cast<float>(green / alpha),
               static_cast<float>(blue / alpha), static_cast<float>(std::min(alpha, 1.0))};
      }
    }
  }
  return result;
}

}  // namespace brelmox::win32
