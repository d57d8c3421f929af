// SPDX-License-Identifier: MIT
#include "ui/qt/about_update.h"

#include <QLabel>
#include <QPushButton>

#include "res/maker.h"
#include "session/about_texts.h"
#include "ui/dialog_templates.h"
#include "ui/qt/dialog_controls.h"
#include "ui/qt/link_label.h"
#include "ui/qt/resources.h"

namespace brelmox {
namespace {

// A picture at `at` in the box, under the texts that are made after it, named for screen
// readers.
void AddPicture(QWidget* box, const QString& path, QPoint at, const QString& name) {
  auto* picture = new QLabel(box);
  picture->setPixmap(LoadWithWhiteTransparent(path, box->devicePixelRatioF()));
  // The label takes the picture's size in logical pixels: a pixmap 200 pixels wide with a device
  // pixel ratio of 2 gets a label 100 wide, so it isn't cropped or padded on a scaled screen.
  picture->setGeometry(QRect(at, picture->pixmap().deviceIndependentSize().toSize()));
  picture->setAccessibleName(name);
}

}  // namespace

AboutUpdate::AboutUpdate(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutUpdate"));
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  setFont(DialogFont());
  // The units are measured from the font just set, so the font has to come first; the box and its
  // controls are then all scaled by the same units.
  const DialogBaseUnits units = MeasureBaseUnits(font());
  setFixedSize(DluToPixelsX(kAboutBoxSize.width, units), DluToPixelsY(kAboutBoxSize.height, units));
  AddPicture(this, kMakerLogoPath, kLogoAt,
             QString::fromLatin1(maker::kCompanyName.data(),
                                 static_cast<qsizetype>(maker::kCompanyName.size())) +
                 QStringLiteral(" logo"));
  AddPicture(this, kFlashUnitPath, kFlashUnitAt, QStringLiteral("Flash unit"));
  for (const ControlTemplate& control : kAboutBoxControls) CreateControl(control, this, units);

  // The company name's control is wider than its template, centred on the same point.
  QWidget* company = ControlById(this, about_control::kCompanyName);
  // Moving the left edge out by the growth and the right edge by as much keeps the centre: with a
  // growth of 5, a control at 50 with width 100 goes to 45 with width 110.
  company->setGeometry(
      company->geometry().adjusted(-kAboutCompanyGrowth, 0, kAboutCompanyGrowth, 0));

  SetControlText(ControlById(this, about_control::kWebLink), maker::kWebAddress);
  SetControlText(company, maker::kCompanyName);
  SetControlText(ControlById(this, about_control::kOk), "OK");
  setWindowTitle(QString::fromLatin1(about_text::kTitle.data(), about_text::kTitle.size()));
  SetControlText(ControlById(this, about_control::kVersionText), about_text::kVersion);

  // The cast is unchecked, so the template's entry for this id must keep producing a LinkLabel.
  connect(static_cast<LinkLabel*>(ControlById(this, about_control::kWebLink)), &LinkLabel::clicked,
          this, &OpenMakerWebPage);
  auto* ok = static_cast<QPushButton*>(ControlById(this, about_control::kOk));
  connect(ok, &QPushButton::clicked, this, &AboutUpdate::OnOkClicked);
  // As the default button, OK also answers Enter when the focus is on a widget that doesn't handle
  // the key.
  ok->setDefault(true);
  ok->setFocus();
}

void AboutUpdate::OnOkClicked() {
  // Ends the exec loop that ShowAboutBox runs; that caller ignores the result, so 0 carries no
  // meaning there.
  done(0);
}

}  // namespace brelmox
