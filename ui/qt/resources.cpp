// SPDX-License-Identifier: MIT
#include "ui/qt/resources.h"

#include <QBitmap>
#include <QColor>

// Q_INIT_RESOURCE must be used outside any namespace.
static void InitBrelmoxResources() {
  Q_INIT_RESOURCE(brelmox);
}

namespace brelmox {

void InitResources() {
  InitBrelmoxResources();
}

QIcon AppIcon() {
  return QIcon(kAppIconPath);
}

QCursor HandCursor() {
  const QPixmap hand(kHandCursorPath);
  if (hand.isNull()) return QCursor();
  return QCursor(hand, 10, 1);
}

QPixmap LoadWithWhiteTransparent(const QString& path) {
  QPixmap picture(path);
  if (picture.isNull()) return picture;
  picture.setMask(picture.createMaskFromColor(QColor(255, 255, 255), Qt::MaskInColor));
  return picture;
}

}  // namespace brelmox
