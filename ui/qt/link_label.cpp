// SPDX-License-Identifier: MIT
#include "ui/qt/link_label.h"

#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QUrl>

#include "res/maker.h"
#include "ui/qt/resources.h"

namespace brelmox {
namespace {

// A link for screen readers: its text is its name, and its one action opens it as a click does.
class LinkAccessible final : public QAccessibleWidget {
 public:
  explicit LinkAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {}

  QString text(QAccessible::Text t) const override {
    // A name set on the widget wins; the label's text stands in only when there is none.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
      return static_cast<const QLabel*>(widget())->text();
    }
    return QAccessibleWidget::text(t);
  }
  QStringList actionNames() const override { return {pressAction()}; }
  void doAction(const QString& actionName) override {
    // Emits the same signal as a mouse click, so whatever is connected to clicked() serves both.
    if (actionName == pressAction()) emit static_cast<LinkLabel*>(widget())->clicked();
  }
};

QAccessibleInterface* MakeLinkAccessible(const QString& className, QObject* object) {
  auto* link = qobject_cast<LinkLabel*>(object);
  // Qt offers an object to the factories under its class names, base classes included. Only a link
  // under its own class name is taken; nullptr leaves the rest to other factories.
  if (link == nullptr || className != QLatin1String(LinkLabel::staticMetaObject.className())) {
    return nullptr;
  }
  return new LinkAccessible(link);
}

}  // namespace

LinkLabel::LinkLabel(QWidget* parent) : QLabel(parent) {
  static const bool factoryInstalled = (QAccessible::installFactory(&MakeLinkAccessible), true);
  Q_UNUSED(factoryInstalled);
  QPalette red = palette();
  red.setColor(QPalette::WindowText, QColor(255, 0, 0));
  setPalette(red);
  setCursor(HandCursor());
  setFocusPolicy(Qt::StrongFocus);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // The release must be inside the label: a press dragged off it and let go elsewhere does not
  // open the link.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
      emit clicked();
      return;
    default:
      QLabel::keyPressEvent(event);
  }
}

void LinkLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus()) return;
  // Around the text, not the whole control, which reaches past it.
  QStyleOptionFocusRect frame;
  frame.initFrom(this);
  frame.rect =
      fontMetrics().boundingRect(contentsRect(), int(alignment()), text()).adjusted(-1, 0, 1, 0);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
}

void OpenMakerWebPage() {
  const auto url = maker::kWebUrl;
  QDesktopServices::openUrl(
      QUrl(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size()))));
}

}  // namespace brelmox
