// SPDX-License-Identifier: MIT
#include "ui/qt/link_label.h"

#include <QDesktopServices>
#include <QMouseEvent>
#include <QUrl>

#include "res/maker.h"
#include "ui/qt/resources.h"

namespace brelmox {

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  QPalette red = palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  setPalette(red);
  setCursor(HandCursor());
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void OpenMakerWebPage() {
  const auto url = maker::kWebUrl;
  QDesktopServices::openUrl(
      QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace brelmox
