// SPDX-License-Identifier: MIT
#include "ui/win32/transparent_bitmap.h"

namespace brelmox::win32 {
namespace {

HBITMAP LoadResourceBitmap(int bitmapId) {
  return static_cast<HBITMAP>(LoadImageA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(bitmapId),
                                         IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace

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
  const int width = where.right - where.left;
  const int height = where.bottom - where.top;
  HBITMAP image = LoadResourceBitmap(bitmapId);
  if (image == nullptr) return;
  HDC imageSurface = CreateCompatibleDC(destination);
  HDC maskSurface = CreateCompatibleDC(destination);
  HBITMAP mask = CreateBitmap(width, height, 1, 1, nullptr);
  HGDIOBJ oldImage = SelectObject(imageSurface, image);
  HGDIOBJ oldMask = SelectObject(maskSurface, mask);

  // Pixels of the transparent colour become 1 (white) in the mask, all others 0.
  SetBkColor(imageSurface, transparent);
  BitBlt(maskSurface, 0, 0, width, height, imageSurface, 0, 0, SRCCOPY);
  // The transparent pixels of the image become black; the others keep their colour.
  SetBkColor(imageSurface, RGB(0, 0, 0));
  SetTextColor(imageSurface, RGB(255, 255, 255));
  BitBlt(imageSurface, 0, 0, width, height, maskSurface, 0, 0, SRCAND);
  // Black where the picture is opaque, untouched elsewhere; then the picture's colours in.
  BitBlt(destination, where.left, where.top, width, height, maskSurface, 0, 0, SRCAND);
  BitBlt(destination, where.left, where.top, width, height, imageSurface, 0, 0, SRCPAINT);

  SelectObject(maskSurface, oldMask);
  SelectObject(imageSurface, oldImage);
  DeleteDC(maskSurface);
  DeleteDC(imageSurface);
  DeleteObject(mask);
  DeleteObject(image);
}

}  // namespace brelmox::win32
