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

QPixmap LoadWithWhiteTransparent(const QString& path, qreal ratio) {
  QPixmap picture(path);
  if (picture.isNull()) return picture;
  if (ratio > 1) {
    // Scaled down from the double size, never up from the single one.
    const QPixmap large(QString(path).replace(QStringLiteral(".png"), QStringLiteral("@2x.png")));
    if (!large.isNull()) {
      picture = large.scaled((QSizeF(picture.size()) * ratio).toSize(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
      picture.setDevicePixelRatio(ratio);
    }
  }
  picture.setMask(picture.createMaskFromColor(QColor(255, 255, 255), Qt::MaskInColor));
  return picture;
}

}  // namespace brelmox
