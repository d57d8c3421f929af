// SPDX-License-Identifier: MIT
#pragma once
// The pictures compiled into the program (res/brelmox.qrc) and the helpers that load them.

#include <QCursor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace brelmox {

inline const QString kAppIconPath = QStringLiteral(":/res/app_icon.png");
inline const QString kHandCursorPath = QStringLiteral(":/res/hand_cursor.png");
inline const QString kMakerLogoPath = QStringLiteral(":/res/maker_logo.png");
inline const QString kFlashUnitPath = QStringLiteral(":/res/flash_unit.png");

// Registers the compiled-in resources; needed once before any of them is loaded, because they
// live in a static library whose initialiser the linker may drop.
void InitResources();

QIcon AppIcon();
// The hand shown over link texts, with its hot spot at the tip of the index finger. The
// default cursor when the picture cannot be loaded.
QCursor HandCursor();
// A picture whose pure white pixels (255, 255, 255) are transparent: drawn, it lets the
// background show through wherever it is white. For a screen of more than one device pixel
// per pixel (`ratio`), it is made from the picture's double-size drawing (NAME@2x.png beside
// it) at the screen's own size, so that it stays sharp there.
QPixmap LoadWithWhiteTransparent(const QString& path, qreal ratio = 1);

}  // namespace brelmox
