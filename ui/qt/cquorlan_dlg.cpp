// SPDX-License-Identifier: MIT
#include "ui/qt/cquorlan_dlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>
#include <utility>
#include <vector>

#include "ui/dialog_templates.h"
#include "ui/qt/about_update.h"
#include "ui/qt/dialog_controls.h"
#include "ui/qt/link_label.h"
#include "ui/qt/reader_roles.h"
#include "ui/qt/resources.h"

namespace brelmox {
namespace {

// The length is passed along because a string_view need not end in a null; each byte becomes one
// character.
QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The controls that screen readers call by the caption beside them ("Device Infor:" names the
// device text "Device Infor").
constexpr std::pair<int, int> kCaptionedControls[] = {
    {control::kDeviceText, control::kDeviceLabel},
    {control::kFirmwareText, control::kFirmwareLabel},
    {control::kPathBox, control::kFileLabel},
};

// The local files a drag carries, in its order, as the file system names them; other URLs
// (a web address dragged from a browser) are passed over.
std::vector<std::string> DraggedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (data == nullptr) return files;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
  }
  return files;
}

}  // namespace

CQuorlanDlg::CQuorlanDlg(HidPlatform& platform, MainWindowOptions options)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      browseDirectory_(options.browseDirectory),
      runTimers_(options.runTimers),
      shell_(
          platform, *this, host_,
          [this] { QMetaObject::invokeMethod(this, "ApplyPosted", Qt::QueuedConnection); },
          std::move(options.logic)) {
  // Before any control exists and before a reader first asks for this window.
  InstallReaderRoles();
  setObjectName(QStringLiteral("CQuorlanDlg"));
  setWindowIcon(AppIcon());
  wake_.setSingleShot(true);
  connect(&wake_, &QTimer::timeout, this, [this] { shell_.OnWake(); });
  CreateControls();
  shell_.Open();
  NameControlsForScreenReaders();
  ControlById(this, control::kBrowse)->setFocus();
  setAcceptDrops(true);
  if (options.openFile) {
    // Once the window is up, so that a message box about a refused file has it as its owner.
    QMetaObject::invokeMethod(
        this, [this, path = std::move(*options.openFile)] { shell_.ChooseImageFile(path); },
        Qt::QueuedConnection);
  }
}

CQuorlanDlg::~CQuorlanDlg() {
  // Covers a dialog destroyed without passing through done. After a normal end this is a second
  // call, so End has to tolerate repetition. The child widgets are still alive here, as the base
  // class deletes them later.
  shell_.End();
}

void CQuorlanDlg::CreateControls() {
  setFont(DialogFont());
  const DialogBaseUnits units = MeasureBaseUnits(font());
  QWidget* previous = nullptr;
  for (const ControlTemplate& control : kMainWindowControls) {
    QWidget* widget = CreateControl(control, this, units);
    // Template order is tab order; only the push buttons and the link take the focus.
    if (control.kind == ControlKind::kPushButton || control.kind == ControlKind::kLink) {
      if (previous != nullptr) setTabOrder(previous, widget);
      previous = widget;
    }
  }
  setFixedSize(DluToPixelsX(kMainWindowSize.width, units),
               DluToPixelsY(kMainWindowSize.height, units));

  connect(static_cast<QPushButton*>(ControlById(this, control::kBrowse)), &QPushButton::clicked,
          this, [this] { shell_.OnBrowseClicked(); });
  connect(static_cast<QPushButton*>(ControlById(this, control::kStart)), &QPushButton::clicked,
          this, [this] { shell_.OnStartClicked(); });
  connect(static_cast<QPushButton*>(ControlById(this, control::kAbout)), &QPushButton::clicked,
          this, [this] { shell_.OnAboutClicked(); });
  connect(static_cast<LinkLabel*>(ControlById(this, control::kWebLink)), &LinkLabel::clicked, this,
          &OpenMakerWebPage);
}

void CQuorlanDlg::NameControlsForScreenReaders() {
  for (const auto& [id, captionId] : kCaptionedControls) {
    auto* caption = static_cast<QLabel*>(ControlById(this, captionId));
    QWidget* widget = ControlById(this, id);
    caption->setBuddy(widget);  // the caption is the control's label for readers too
    QString name = caption->text();
    // Drops one trailing colon; a caption without one is used whole.
    if (name.endsWith(u':')) name.chop(1);
    NameForScreenReaders(widget, name);
  }
  // These two have no caption: named by what they show.
  NameForScreenReaders(ControlById(this, control::kProgressBar), QStringLiteral("Progress"));
  NameForScreenReaders(ControlById(this, control::kStatusLine), QStringLiteral("Status"));
}

void CQuorlanDlg::Host::WakeAfter(std::chrono::milliseconds delay) {
  if (dialog_.runTimers_) dialog_.wake_.start(delay);
}

void CQuorlanDlg::Host::Sleep() {
  dialog_.wake_.stop();
}

void CQuorlanDlg::Host::SetWindowTitle(std::string_view title) {
  dialog_.setWindowTitle(Latin1(title));
}

void CQuorlanDlg::Host::GrowWindow(int extraHeight) {
  // The size is fixed, so both limits must move with it; a plain resize would be held to the old
  // height. Calls add up: 30 twice makes the window 60 taller.
  dialog_.setFixedSize(dialog_.width(), dialog_.height() + extraHeight);
}

void CQuorlanDlg::Host::AdjustControl(const LayoutStep& step) {
  QWidget* widget = ControlById(&dialog_, step.id);
  // The offsets apply to the edges as they are now, so steps for one control accumulate: a web
  // link at left 100 with width 80, given -39 on its left, ends at 61 with width 119.
  widget->setGeometry(widget->geometry().adjusted(step.left, step.top, step.right, step.bottom));
}

int CQuorlanDlg::Host::ProgressRange() {
  const auto* bar = static_cast<QProgressBar*>(ControlById(&dialog_, control::kProgressBar));
  return bar->maximum() - bar->minimum();
}

std::optional<std::string> CQuorlanDlg::Host::ChooseFile(const FileDialogRequest& request) {
  const QString title = Latin1(request.title);
  QFileDialog dialog(&dialog_, title);
  dialog.setObjectName(title);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // An empty directory leaves the starting place to Qt.
  if (!dialog_.browseDirectory_.isEmpty()) dialog.setDirectory(dialog_.browseDirectory_);
  QStringList filters;
  for (const FileFilter& filter : request.filters) {
    // Qt's "*" is the system's "*.*": every file, also those without a dot in their name.
    const std::string_view pattern = filter.pattern == "*.*" ? "*" : filter.pattern;
    // Builds Qt's filter form: a filter named "Image" with pattern "*.*" becomes "Image (*)".
    filters << Latin1(filter.name) + QStringLiteral(" (") + Latin1(pattern) + QStringLiteral(")");
  }
  dialog.setNameFilters(filters);
  // exec runs its own event loop, so timer ticks and queued window calls go on while the user
  // chooses. Cancelling returns no value.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  // The path's bytes as the file system names the file.
  return QFile::encodeName(dialog.selectedFiles().constFirst()).toStdString();
}

void CQuorlanDlg::Host::ShowAboutBox() {
  AboutUpdate about(&dialog_);
  about.exec();
}

// Returns 0 both when nothing has the focus and when the focused widget is not one of the
// template's controls.
int CQuorlanDlg::Host::FocusedControl() {
  const QWidget* focus = dialog_.focusWidget();
  if (focus == nullptr) return 0;
  for (const ControlTemplate& control : kMainWindowControls) {
    if (ControlById(&dialog_, control.id) == focus) return control.id;
  }
  return 0;
}

void CQuorlanDlg::Host::FocusControl(int controlId) {
  if (QWidget* widget = ControlById(&dialog_, controlId)) widget->setFocus(Qt::OtherFocusReason);
}

bool CQuorlanDlg::Host::AskYesNo(std::string_view question) {
  QMessageBox box(QMessageBox::Question, QCoreApplication::applicationName(), Latin1(question),
                  QMessageBox::Yes | QMessageBox::No, &dialog_);
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  question_ = &box;
  const int answer = box.exec();
  question_ = nullptr;
  return answer == QMessageBox::Yes;
}

void CQuorlanDlg::Host::WithdrawQuestion() {
  if (question_ != nullptr) question_->done(QMessageBox::No);
}

void CQuorlanDlg::SetText(WindowItem item, std::string_view text, bool news) {
  if (QWidget* widget = ControlById(this, ControlOf(item))) SetControlText(widget, text, news);
}

void CQuorlanDlg::Enable(WindowItem item, bool enabled) {
  if (QWidget* widget = ControlById(this, ControlOf(item))) widget->setEnabled(enabled);
}

void CQuorlanDlg::SetProgress(int position) {
  static_cast<QProgressBar*>(ControlById(this, control::kProgressBar))->setValue(position);
}

void CQuorlanDlg::ShowMessage(std::string_view text) {
  QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                  QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())),
                  QMessageBox::Ok, this);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void CQuorlanDlg::closeEvent(QCloseEvent* event) {
  if (!shell_.ConfirmClose()) {
    event->ignore();
    return;
  }
  shell_.OnCloseBox();
  QDialog::closeEvent(event);
}

void CQuorlanDlg::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  auto* button = qobject_cast<QPushButton*>(focusWidget());
  if (enter && (button == nullptr || !button->isEnabled())) {
    if (shell_.ConfirmClose()) accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void CQuorlanDlg::dragEnterEvent(QDragEnterEvent* event) {
  // A drag that is not accepted here brings no drop event.
  if (shell_.DropAllowed() && !DraggedFiles(event->mimeData()).empty()) {
    event->acceptProposedAction();
  }
}

void CQuorlanDlg::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = DraggedFiles(event->mimeData());
  // Asked again because the answer may have changed since the drag entered the window.
  if (!shell_.DropAllowed() || files.empty()) return;
  event->acceptProposedAction();
  // After the drop has ended: the message box about a refused file must not hold the drag's
  // source waiting for its answer.
  QMetaObject::invokeMethod(
      this, [this, files = std::move(files)] { shell_.OnFilesDropped(files); },
      Qt::QueuedConnection);
}

void CQuorlanDlg::reject() {
  if (shell_.ConfirmClose()) QDialog::reject();
}

void CQuorlanDlg::done(int result) {
  // Accept, reject and the close box all lead here, so the shell is ended on each of these paths
  // before QDialog hides the window and leaves its exec loop.
  shell_.End();
  QDialog::done(result);
}

}  // namespace brelmox
