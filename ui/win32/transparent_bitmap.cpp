// SPDX-License-Identifier: MIT
#include "ui/win32/transparent_bitmap.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "ui/win32/picture_scaling.h"

namespace brelmox::win32 {
namespace {

HBITMAP LoadResourceBitmap(int bitmapId) {
  return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId),
                                         IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

// The picture at its own size: a monochrome mask made from it, then three raster operations.
void DrawAtOwnSize(HDC destination, HBITMAP image, POINT at, SIZE size, COLORREF transparent) {
  HDC imageSurface = CreateCompatibleDC(destination);
  HDC maskSurface = CreateCompatibleDC(destination);
  HBITMAP mask = CreateBitmap(size.cx, size.cy, 1, 1, nullptr);
  HGDIOBJ oldImage = SelectObject(imageSurface, image);
  HGDIOBJ oldMask = SelectObject(maskSurface, mask);

  // Pixels of the transparent colour become 1 (white) in the mask, all others 0.
  SetBkColor(imageSurface, transparent);
  BitBlt(maskSurface, 0, 0, size.cx, size.cy, imageSurface, 0, 0, SRCCOPY);
  // The transparent pixels of the image become black; the others keep their colour.
  SetBkColor(imageSurface, RGB(0, 0, 0));
  SetTextColor(imageSurface, RGB(255, 255, 255));
  BitBlt(imageSurface, 0, 0, size.cx, size.cy, maskSurface, 0, 0, SRCAND);
  // Black where the picture is opaque, untouched elsewhere; then the picture's colours in.
  BitBlt(destination, at.x, at.y, size.cx, size.cy, maskSurface, 0, 0, SRCAND);
  BitBlt(destination, at.x, at.y, size.cx, size.cy, imageSurface, 0, 0, SRCPAINT);

  SelectObject(maskSurface, oldMask);
  SelectObject(imageSurface, oldImage);
  DeleteDC(maskSurface);
  DeleteDC(imageSurface);
  DeleteObject(mask);
}

// The picture scaled to `where`: its pixels with the transparent colour made fully
// transparent, averaged over the area each pixel of the result covers, and blended onto the
// destination by their coverage, so that edges stay smooth and no fringe of the transparent
// colour shows.
void DrawScaled(HDC destination, HBITMAP image, SIZE size, const RECT& where,
                COLORREF transparent) {
  const SIZE target{where.right - where.left, where.bottom - where.top};
  BITMAPINFO sourceFormat = TopDown32(size.cx, size.cy);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.cx) * size.cy);
  if (GetDIBits(destination, image, 0, static_cast<UINT>(size.cy), pixels.data(), &sourceFormat,
                DIB_RGB_COLORS) == 0) {
    return;
  }
  const std::uint32_t key =
      (GetRValue(transparent) << 16) | (GetGValue(transparent) << 8) | GetBValue(transparent);
  std::vector<Rgba> picture(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t pixel = pixels[i] & 0xFFFFFF;
    if (pixel == key) continue;  // stays fully transparent
    picture[i] = {static_cast<float>(pixel >> 16 & 0xFF), static_cast<float>(pixel >> 8 & 0xFF),
                  static_cast<float>(pixel & 0xFF), 1.0f};
  }
  const std::vector<Rgba> scaled =
      ScaleByAreaAverage(picture, size.cx, size.cy, target.cx, target.cy);

  BITMAPINFO targetFormat = TopDown32(target.cx, target.cy);
  void* bits = nullptr;
  HBITMAP blended = CreateDIBSection(destination, &targetFormat, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (blended == nullptr) return;
  // Premultiplied blue, green, red and opacity, as the blend takes them.
  auto* out = static_cast<std::uint8_t*>(bits);
  for (const Rgba& pixel : scaled) {
    for (float channel : {pixel.blue, pixel.green, pixel.red}) {
      *out++ = static_cast<std::uint8_t>(std::lround(channel * pixel.alpha));
    }
    *out++ = static_cast<std::uint8_t>(std::lround(pixel.alpha * 255.0f));
  }
  HDC blendSurface = CreateCompatibleDC(destination);
  HGDIOBJ old = SelectObject(blendSurface, blended);
  const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(destination, where.left, where.top, target.cx, target.cy, blendSurface, 0, 0,
             target.cx, target.cy, blend);
  SelectObject(blendSurface, old);
  DeleteDC(blendSurface);
  DeleteObject(blended);
}

}  // namespace

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = -height;
  format.bmiHeader.biPlanes = 1;
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  return format;
}

SIZE BitmapSize(int bitmapId) {
  HBITMAP bitmap = LoadResourceBitmap(bitmapId);
  BITMAP info{};
  if (bitmap == nullptr || GetObjectA(bitmap, sizeof info, &info) == 0) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    return {0, 0};
  }
  DeleteObject(bitmap);
  return {info.bmWidth, info.bmHeight};
}

void DrawTransparentBitmap(HDC destination, int bitmapId, const RECT& where, COLORREF transparent) {
  HBITMAP image = LoadResourceBitmap(bitmapId);
  BITMAP info{};
  if (image == nullptr || GetObjectA(image, sizeof info, &info) == 0) {
    if (image != nullptr) DeleteObject(image);
    return;
  }
  const SIZE size{info.bmWidth, info.bmHeight};
  if (where.right - where.left == size.cx && where.bottom - where.top == size.cy) {
    DrawAtOwnSize(destination, image, {where.left, where.top}, size, transparent);
  } else {
    DrawScaled(destination, image, size, where, transparent);
  }
  DeleteObject(image);
}

}  // namespace brelmox::win32
