// SPDX-License-Identifier: MIT
#pragma once
// A static text whose parts a tab separates (the firmware text "KV874C<tab>2.00") drawn with tab
// stops every 32 dialog units (eight average characters), measured in the dialog's own units so
// they scale with its font: at 144 DPI the system's static text let the tab collapse and read
// "KV874C2.00". A tab moves to the next stop after the text before it, so the parts never
// touch. The window text keeps its tab, for screen readers and tests.

#include <windows.h>

namespace brelmox::win32 {

// Draws the static text `control` that way from now on.
void DrawTabsAtDialogStops(HWND control);

}  // namespace brelmox::win32
