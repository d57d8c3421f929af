// SPDX-License-Identifier: MIT
#include "ui/qt/about_update.h"

#include <QPainter>
#include <QPushButton>

#include "res/maker.h"
#include "ui/about_texts.h"
#include "ui/dialog_templates.h"
#include "ui/qt/dialog_controls.h"
#include "ui/qt/link_label.h"
#include "ui/qt/resources.h"

namespace brelmox {

AboutUpdate::AboutUpdate(QWidget* parent)
    : QDialog(parent),
      logo_(LoadWithWhiteTransparent(kMakerLogoPath)),
      flashUnit_(LoadWithWhiteTransparent(kFlashUnitPath)) {
  setObjectName(QStringLiteral("AboutUpdate"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureBaseUnits(font());
  setFixedSize(DluToPixelsX(kAboutBoxSize.width, units), DluToPixelsY(kAboutBoxSize.height, units));
  for (const ControlTemplate& control : kAboutBoxControls) CreateControl(control, this, units);

  // The company name's control is wider than its template, centred on the same point.
  QWidget* company = ControlById(this, about_control::kCompanyName);
  company->setGeometry(
      company->geometry().adjusted(-kAboutCompanyGrowth, 0, kAboutCompanyGrowth, 0));

  SetControlText(ControlById(this, about_control::kWebLink), maker::kWebAddress);
  SetControlText(company, maker::kCompanyName);
  SetControlText(ControlById(this, about_control::kOk), "OK");
  setWindowTitle(QString::fromLatin1(about_text::kTitle.data(), about_text::kTitle.size()));
  SetControlText(ControlById(this, about_control::kVersionText), about_text::kVersion);

  connect(static_cast<LinkLabel*>(ControlById(this, about_control::kWebLink)), &LinkLabel::clicked,
          this, &OpenMakerWebPage);
  auto* ok = static_cast<QPushButton*>(ControlById(this, about_control::kOk));
  connect(ok, &QPushButton::clicked, this, &AboutUpdate::OnOkClicked);
  ok->setDefault(true);
  ok->setFocus();
}

void AboutUpdate::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  painter.drawPixmap(kLogoAt, logo_);
  painter.drawPixmap(kFlashUnitAt, flashUnit_);
}

void AboutUpdate::OnOkClicked() {
  done(0);
}

}  // namespace brelmox
