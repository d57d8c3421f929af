// SPDX-License-Identifier: MIT
#pragma once
// Draws a bitmap of the program's resources so that its pixels of one colour leave the
// destination as it was. At its own size: a monochrome mask made from the picture, then three
// raster operations; the destination must have its default colours (black text, white
// background). Into a rectangle of another size: scaled by area averaging and blended by
// coverage (ui/win32/picture_scaling.h).

#include <windows.h>

namespace brelmox::win32 {

void DrawTransparentBitmap(HDC destination, int bitmapId, const RECT& where, COLORREF transparent);

// The format of 32-bit pixels, top row first, for GetDIBits and SetDIBits.
BITMAPINFO TopDown32(int width, int height);

// The size of a bitmap resource in pixels; {0, 0} when it cannot be loaded.
SIZE BitmapSize(int bitmapId);

}  // namespace brelmox::win32
