// SPDX-License-Identifier: MIT
#include "ui/qt/reader_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace brelmox {
namespace {

constexpr const char* kMainWindowClass = "brelmox::CQuorlanDlg";

// The notification role; its description is the label's text as it reads now. Readers are
// told of a new description only with news: an event for every percentage of
// a running update would flood a busy reader, which then drops the notification that says how
// the update ended.
class SpokenLabelAccessible final : public QAccessibleWidget {
 public:
  explicit SpokenLabelAccessible(QWidget* label)
      : QAccessibleWidget(label, QAccessible::Notification) {}

  QString text(QAccessible::Text kind) const override {
    if (kind == QAccessible::Description) return static_cast<const QLabel*>(widget())->text();
    return QAccessibleWidget::text(kind);
  }
};

QAccessibleInterface* MakeReaderRole(const QString& className, QObject* object) {
  if (className == QLatin1String(SpokenLabel::staticMetaObject.className())) {
    return new SpokenLabelAccessible(static_cast<SpokenLabel*>(object));
  }
  if (className == QLatin1String(kMainWindowClass)) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallReaderRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(&MakeReaderRole);
    return true;
  }();
  (void)installed;
}

}  // namespace brelmox
