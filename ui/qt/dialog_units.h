// SPDX-License-Identifier: MIT
#pragma once
// Dialog units: the layout grid of the dialog templates. One horizontal unit is a quarter of
// the dialog font's average character width, one vertical unit an eighth of its height;
// rectangles convert corner by corner, rounding as the native dialog manager does.

#include <QFont>
#include <QRect>

#include "ui/dialog_templates.h"

namespace brelmox {

struct DialogBaseUnits {
  int avgCharWidth = 0;  // pixels
  int charHeight = 0;    // pixels
};

// The dialog font: a small sans font close to the 8-point dialog font the templates were
// laid out with.
QFont DialogFont();

// a * b / c rounded to the nearest integer, halves away from zero (c != 0).
int MulDiv(int a, int b, int c);

// The base units of a font: the average width of "A".."Z" and "a".."z" and the line height.
DialogBaseUnits MeasureBaseUnits(const QFont& font);

int DluToPixelsX(int x, DialogBaseUnits units);
int DluToPixelsY(int y, DialogBaseUnits units);
// Converts the left/top and the right/bottom corner separately, so that neighbouring
// controls stay flush whatever the rounding.
QRect DluToPixels(DluRect rect, DialogBaseUnits units);

}  // namespace brelmox
