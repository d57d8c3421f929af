// SPDX-License-Identifier: MIT
#include "ui/qt/dialog_controls.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVariant>

#include "ui/control_ids.h"
#include "ui/qt/link_label.h"
#include "ui/qt/reader_roles.h"

namespace brelmox {
namespace {

// Turns template rows into child widgets and keeps their texts. CreateControl gets the widget for
// the row's kind from MakeWidget and names it after its id, and ControlById later finds it by that
// name. SetControlText and ControlText share the property named here: it holds the exact bytes,
// while the widget itself shows a decoded copy.
constexpr const char* kControlTextProperty = "controlText";

QLabel* MakeStatic(QLabel* label) {
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  label->setWordWrap(true);  // a left-aligned static text breaks its lines at words
  return label;
}

QWidget* MakeWidget(const ControlTemplate& control, QWidget* dialog) {
  switch (control.kind) {
    case ControlKind::kPushButton: {
      auto* button = new QPushButton(dialog);
      button->setFocusPolicy(Qt::StrongFocus);
      return button;
    }
    case ControlKind::kStatic:
      return MakeStatic(IsSpokenText(control.id) ? new SpokenLabel(dialog) : new QLabel(dialog));
    case ControlKind::kFramedStatic: {
      QLabel* label = MakeStatic(new QLabel(dialog));
      label->setFrameStyle(QFrame::Box | QFrame::Plain);
      label->setLineWidth(1);
      return label;
    }
    case ControlKind::kLink:
      return MakeStatic(new LinkLabel(dialog));
    case ControlKind::kPathBox: {
      auto* edit = new QLineEdit(dialog);
      edit->setReadOnly(true);
      edit->setEnabled(false);
      return edit;
    }
    case ControlKind::kProgressBar: {
      auto* bar = new QProgressBar(dialog);
      bar->setRange(0, 100);
      bar->setValue(0);
      bar->setTextVisible(false);
      return bar;
    }
  }
  return nullptr;
}

// A text readers are told of: described anew and "shown" for news only (ui/qt/reader_roles.h).
void SetSpokenText(SpokenLabel* label, const QString& text, bool news) {
  label->setText(text);
  if (!news) return;
  QAccessibleEvent described(label, QAccessible::DescriptionChanged);
  QAccessible::updateAccessibility(&described);
  QAccessibleEvent shown(label, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace

QWidget* CreateControl(const ControlTemplate& control, QWidget* dialog, DialogBaseUnits units) {
  QWidget* widget = MakeWidget(control, dialog);
  widget->setObjectName(QString::number(control.id));
  widget->setGeometry(DluToPixels(control.rect, units));
  widget->setProperty(kControlTextProperty, QByteArray());
  return widget;
}

QWidget* ControlById(const QWidget* dialog, int id) {
  // Direct children only: a widget deeper in the tree whose name is the same number is not found.
  return dialog->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void SetControlText(QWidget* control, std::string_view text, bool news) {
  const QByteArray exact(text.data(), static_cast<qsizetype>(text.size()));
  control->setProperty(kControlTextProperty, exact);
  QString shown = QString::fromLocal8Bit(exact);
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  if (auto* spoken = qobject_cast<SpokenLabel*>(control)) {
    SetSpokenText(spoken, shown, news);
  } else if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(shown);
    if (!label->accessibleName().isEmpty()) label->setAccessibleDescription(shown);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(shown);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(shown);
  }
}

QByteArray ControlText(const QWidget* control) {
  return control->property(kControlTextProperty).toByteArray();
}

void NameForScreenReaders(QWidget* control, const QString& name) {
  control->setAccessibleName(name);
  // Starts the description from the text already shown. SetControlText refreshes it only from now
  // on, so a label named before it has text stays undescribed until its next change.
  if (auto* label = qobject_cast<QLabel*>(control)) label->setAccessibleDescription(label->text());
}

}  // namespace brelmox
