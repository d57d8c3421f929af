// SPDX-License-Identifier: MIT
#pragma once
// Pixel distances chosen for a 96-DPI screen, at the screen's DPI. The program declares itself
// DPI-aware, so the system scales nothing for it: the dialog templates grow with the dialog
// font, and the few fixed pixel distances of the dialogs must grow with them.

namespace brelmox::win32 {

// `pixels` at 96 DPI on the screen as it is, rounded to the nearest pixel.
int ScaleToScreen(int pixels);

}  // namespace brelmox::win32
