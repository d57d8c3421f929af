// SPDX-License-Identifier: MIT
#include "ui/qt/cquorlan_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

#include "ui/main_window_layout.h"
#include "ui/qt/about_update.h"
#include "ui/qt/dialog_controls.h"
#include "ui/qt/dialog_templates.h"
#include "ui/qt/link_label.h"
#include "ui/qt/resources.h"

namespace brelmox {

CQuorlanDlg::CQuorlanDlg(HidPlatform& platform, MainWindowOptions options)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      browseDirectory_(options.browseDirectory),
      posted_(
          screen_, [this](const DeviceNotice& notice) { logic_.OnDeviceChange(notice); },
          [this] {
            QMetaObject::invokeMethod(
                this, [this] { posted_.ApplyQueued(); }, Qt::QueuedConnection);
          }),
      logic_(platform, posted_, posted_, std::move(options.logic)) {
  setObjectName(QStringLiteral("CQuorlanDlg"));
  setWindowIcon(AppIcon());
  CreateControls();
  LayoutControls();
  logic_.OnInitDialog(MainDialogLogic::kDefaultProgressRange);
  if (options.runTimers) StartTimers();
  setWindowTitle(QStringLiteral("Brelmox Updater"));
  ControlById(this, control::kBrowse)->setFocus();
}

CQuorlanDlg::~CQuorlanDlg() {
  progressTimer_.stop();
  watchdogTimer_.stop();
  deviceTimer_.stop();
  logic_.EndDialog();
}

void CQuorlanDlg::CreateControls() {
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureBaseUnits(font());
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : kMainWindowControls) {
    QWidget* widget = CreateControl(control, this, units);
    // Template order is tab order; only the push buttons take the focus.
    if (control.kind == ControlKind::kPushButton) {
      if (previous != nullptr) setTabOrder(previous, widget);
      previous = widget;
    }
  }
  setFixedSize(DluToPixelsX(kMainWindowSize.width, units),
               DluToPixelsY(kMainWindowSize.height, units));

  connect(static_cast<QPushButton*>(ControlById(this, control::kBrowse)), &QPushButton::clicked,
          this, &CQuorlanDlg::OnBrowseClicked);
  connect(static_cast<QPushButton*>(ControlById(this, control::kStart)), &QPushButton::clicked,
          this, [this] { logic_.OnStartClicked(); });
  connect(static_cast<QPushButton*>(ControlById(this, control::kAbout)), &QPushButton::clicked,
          this, &CQuorlanDlg::OnAboutClicked);
  connect(static_cast<LinkLabel*>(ControlById(this, control::kWebLink)), &LinkLabel::clicked, this,
          &OpenMakerWebPage);
}

void CQuorlanDlg::LayoutControls() {
  setFixedSize(width(), height() + kMainWindowExtraHeight);
  for (const LayoutStep& step : kMainWindowLayoutSteps) {
    QWidget* widget = ControlById(this, step.id);
    widget->setGeometry(widget->geometry().adjusted(step.left, step.top, step.right, step.bottom));
  }
}

void CQuorlanDlg::StartTimers() {
  const auto start = [this](QTimer& timer, std::chrono::milliseconds period, int timerId) {
    connect(&timer, &QTimer::timeout, this, [this, timerId] { OnTimer(timerId); });
    timer.start(period);
  };
  start(progressTimer_, MainDialogLogic::kProgressPeriod, MainDialogLogic::kProgressTimer);
  start(watchdogTimer_, MainDialogLogic::kWatchdogPeriod, MainDialogLogic::kWatchdogTimer);
  start(deviceTimer_, MainDialogLogic::kDevicePeriod, MainDialogLogic::kDeviceTimer);
}

void CQuorlanDlg::OnTimer(int timerId) {
  posted_.ApplyQueued();
  logic_.OnTimer(timerId);
}

void CQuorlanDlg::OnBrowseClicked() {
  if (!logic_.BrowseAllowed()) return;
  QFileDialog dialog(this, QStringLiteral("open"));
  dialog.setObjectName(QStringLiteral("open"));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (!browseDirectory_.isEmpty()) dialog.setDirectory(browseDirectory_);
  // "All Files" lists every file, also those without a dot in their name.
  dialog.setNameFilters({QStringLiteral(" Firmware Files (*.dfu)"),
                         QStringLiteral("Binary Files (*.bin)"), QStringLiteral("All Files (*)")});
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // The path's bytes as the file system names the file.
  logic_.SelectImageFile(QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString());
}

void CQuorlanDlg::OnAboutClicked() {
  if (!logic_.AboutAllowed()) return;
  AboutUpdate about(this);
  about.exec();
}

void CQuorlanDlg::Screen::SetControlText(int controlId, std::string_view text) {
  if (QWidget* widget = ControlById(&dialog_, controlId)) brelmox::SetControlText(widget, text);
}

void CQuorlanDlg::Screen::EnableControl(int controlId, bool enabled) {
  if (QWidget* widget = ControlById(&dialog_, controlId)) widget->setEnabled(enabled);
}

void CQuorlanDlg::Screen::SetProgress(int position) {
  static_cast<QProgressBar*>(ControlById(&dialog_, control::kProgressBar))->setValue(position);
}

void CQuorlanDlg::Screen::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, &dialog_);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CQuorlanDlg::closeEvent(QCloseEvent* event) {
  logic_.OnClose();
  QDialog::closeEvent(event);
}

void CQuorlanDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (enter && (button == nullptr || !button->isEnabled())) {
    accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CQuorlanDlg::done(int result) {
  progressTimer_.stop();
  watchdogTimer_.stop();
  deviceTimer_.stop();
  logic_.EndDialog();
  QDialog::done(result);
}

}  // namespace brelmox
