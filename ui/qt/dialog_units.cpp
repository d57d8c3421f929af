// SPDX-License-Identifier: MIT
#include "ui/qt/dialog_units.h"

#include <QFontMetrics>
#include <QStringList>
#include <cstdint>

namespace brelmox {

// Provides the dialog font and converts dialog units to pixels. MeasureBaseUnits turns a font into
// the two base units, and DluToPixels sends each edge of a rectangle through MulDiv with them, so
// the rounding in MulDiv decides every pixel position.
QFont DialogFont() {
  QFont font;
  font.setFamilies(QStringList{QStringLiteral("Nimbus Sans"), QStringLiteral("Liberation Sans"),
                               QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")});
  font.setPointSize(8);
  return font;
}

int MulDiv(int a, int b, int c) {
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  // Half the divisor added before the truncating division rounds to nearest: 10 * 7 / 4 gives (70
  // + 2) / 4 = 18.
  const std::int64_t half = (c < 0 ? -c : c) / 2;
  const bool negative = (product < 0) != (c < 0);
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / (c < 0 ? -c : c);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

DialogBaseUnits MeasureBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // 52 letters over 26 is twice the average, halved with rounding: 340 gives 13, then 7.
  return {(width / 26 + 1) / 2, metrics.height()};
}

int DluToPixelsX(int x, DialogBaseUnits units) {
  return MulDiv(x, units.avgCharWidth, 4);
}

int DluToPixelsY(int y, DialogBaseUnits units) {
  return MulDiv(y, units.charHeight, 8);
}

QRect DluToPixels(DluRect rect, DialogBaseUnits units) {
  const int left = DluToPixelsX(rect.x, units);
  const int top = DluToPixelsY(rect.y, units);
  const int right = DluToPixelsX(rect.x + rect.width, units);
  const int bottom = DluToPixelsY(rect.y + rect.height, units);
  // With 7-pixel characters, x 10 and width 5 give edges 18 and 26, so 8 pixels; the width
  // converted alone would give 9.
  return QRect(left, top, right - left, bottom - top);
}

}  // namespace brelmox
