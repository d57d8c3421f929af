// SPDX-License-Identifier: MIT
#pragma once
// What the main window and the About box share: the red web link with the hand cursor over
// it, reached with Tab and pressed with Enter or Space, and opening the maker's web page.

#include <windows.h>

namespace brelmox::win32 {

// WM_CTLCOLORSTATIC: the system's default colours and brush for the control, with red text
// for the link `linkId`. Returns the default brush, so the link keeps the dialog's background.
INT_PTR ColorStatic(HWND dialog, WPARAM deviceContext, LPARAM control, int linkId);

// WM_SETCURSOR: shows `hand` over a static text (only the link notifies clicks, so only it is
// under the mouse as a window of its own) and returns true; false lets the system choose.
bool SetHandOverStatic(WPARAM windowUnderMouse, HCURSOR hand);

// Makes the link static `link` (a tab stop in its template) work by keys: with the focus it
// shows a focus frame around its text, and Enter or Space clicks it (its parent is sent the
// click's STN_CLICKED) where the dialog would otherwise press its default button.
void LetKeysPressLink(HWND link);

// The program's hand cursor; null when it cannot be loaded.
HCURSOR LoadHandCursor();

// Asks the system shell to open the maker's web page. The result is ignored.
void OpenMakerWebPage();

}  // namespace brelmox::win32
