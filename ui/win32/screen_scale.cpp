// SPDX-License-Identifier: MIT
#include "ui/win32/screen_scale.h"

#include <windows.h>

namespace brelmox::win32 {

int ScaleToScreen(int pixels) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : USER_DEFAULT_SCREEN_DPI;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // MulDiv keeps the product in 64 bits and rounds: at 144 DPI, 10 pixels become 10 * 144 / 96 =
  // 15.
  return MulDiv(pixels, dpi, USER_DEFAULT_SCREEN_DPI);
}

}  // namespace brelmox::win32
