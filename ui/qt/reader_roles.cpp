// SPDX-License-Identifier: MIT
#include "ui/qt/reader_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/spoken_change.h"

namespace brelmox {
namespace {

constexpr const char* kMainWindowClass = "brelmox::CQuorlanDlg";

// The notification role; name and description are the widget's, as for any widget.
class SpokenLabelAccessible final : public QAccessibleWidget {
 public:
  explicit SpokenLabelAccessible(QWidget* label)
      : QAccessibleWidget(label, QAccessible::Notification) {}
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

void SpokenLabel::SetSpokenText(const QString& text) {
  const QString before = this->text();
  setText(text);
  setAccessibleDescription(text);
  if (!IsWorthSaying(before.toStdString(), text.toStdString())) return;
  QAccessibleEvent shown(this, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

void InstallReaderRoles() {
  static const bool installed = [] {
    QAccessible::installFactory(&MakeReaderRole);
    return true;
  }();
  (void)installed;
}

}  // namespace brelmox
