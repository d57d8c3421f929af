// SPDX-License-Identifier: MIT
// The main window's shared scenarios (tests/dialog_scenarios) run on the Qt dialog, offscreen,
// with its timers ticked by hand.

#include "tests/dialog_scenarios/dialog_scenarios.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "session/support_log_files.h"
#include "tests/support/gui_harness.h"
#include "ui/dialog_templates.h"
#include "ui/qt/resources.h"

namespace brelmox {

using test::DialogDriver;
using test::EndWay;
using test::Key;
using test::MainWindowHarness;
using test::MessageBoxSeen;
using test::QuestionSeen;
using test::WhenModalOpens;

namespace {

// Reads a message box and presses its OK button.
MessageBoxSeen Answer(QMessageBox* box) {
  MessageBoxSeen seen;
  seen.opened = true;
  seen.text = box->text().toStdString();
  seen.caption = box->windowTitle().toStdString();
  // Compares the whole button set, so a box offering OK and Cancel gives false, not just one that
  // lacks OK.
  seen.onlyOk = box->standardButtons() == QMessageBox::StandardButtons(QMessageBox::Ok);
  seen.warningIcon = box->icon() == QMessageBox::Warning;
  // The click closes the box, so everything in `seen` is read before it.
  box->button(QMessageBox::Ok)->click();
  return seen;
}

// Plays scenario steps as real clicks, keys and drops on the harness window. A step that opens a
// modal dialog blocks inside that dialog's own event loop, so its method first sets a watcher,
// which answers the dialog from within the loop. The watcher must stay alive until the step
// returns, hence the named locals that look unused.
class QtDriver final : public DialogDriver {
 public:
  explicit QtDriver(const QString& folder) : folder_(folder) {}

  void Plug(SimUpdateDeviceFaults faults) override {
    // The first Plug has no device to stop; a later one stops the old device before the harness
    // plugs in the next.
    if (h_.device) h_.device->Stop();
    h_.Plug(std::move(faults));
  }
  void Unplug() override { h_.bus.Unplug(h_.deviceId); }
  SimUpdateDevice& Device() override { return *h_.device; }
  std::size_t OpenHandles() override { return h_.bus.OpenHandleCount(); }
  std::string WriteImage(std::string_view fileName, std::string_view name, int pages,
                         bool corrupt) override {
    // The path goes out as file-system bytes; Browse and Drop turn it back with decodeName, so
    // names outside ASCII survive the round trip.
    return QFile::encodeName(
               test::WriteImage(folder_, std::string(fileName).c_str(), name, pages, corrupt))
        .toStdString();
  }

  void Tick(int timerId, int times) override { h_.Tick(timerId, times); }
  // qWait runs the event loop between checks, so window calls posted by other threads are applied
  // meanwhile. If `done` already holds, no event is processed.
  void WaitUntil(const std::function<bool()>& done) override {
    while (!done()) QTest::qWait(1);
  }
  void Click(int controlId) override { QTest::mouseClick(h_.Control(controlId), Qt::LeftButton); }
  void Browse(const std::optional<std::string>& path) override {
    const auto watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
      // No path means the user cancels the file dialog.
      if (!path) {
        dialog->reject();
        return;
      }
      test::ChooseInFileDialog(dialog, QFile::decodeName(QByteArray::fromStdString(*path)));
    });
    Click(control::kBrowse);
  }
  MessageBoxSeen BrowseIntoMessageBox(const std::string& path) override {
    MessageBoxSeen seen;
    // Declared outside the callback because the message box opens only after the callback has
    // returned; a watcher local to it would be gone by then.
    std::unique_ptr<QTimer> boxWatcher;
    const auto watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
      test::ChooseInFileDialog(dialog, QFile::decodeName(QByteArray::fromStdString(path)));
      // The file dialog is answered first and the box read afterwards, so a failed check
      // cannot leave it open.
      boxWatcher = WhenModalOpens<QMessageBox>([&](QMessageBox* box) { seen = Answer(box); });
    });
    Click(control::kBrowse);
    return seen;
  }
  void Drop(const std::vector<std::string>& paths) override {
    QStringList files;
    for (const std::string& path : paths) {
      files << QFile::decodeName(QByteArray::fromStdString(path));
    }
    h_.Drop(files);
  }
  MessageBoxSeen DropIntoMessageBox(const std::string& path) override {
    MessageBoxSeen seen;
    const auto watcher = WhenModalOpens<QMessageBox>([&](QMessageBox* box) { seen = Answer(box); });
    Drop({path});
    return seen;
  }
  MessageBoxSeen ClickIntoMessageBox(int controlId) override {
    MessageBoxSeen seen;
    const auto watcher = WhenModalOpens<QMessageBox>([&](QMessageBox* box) { seen = Answer(box); });
    Click(controlId);
    return seen;
  }
  bool AboutOpens() override {
    bool opened = false;
    // Watches for QDialog, the base class, so a dialog of a derived class counts too.
    const auto watcher = WhenModalOpens<QDialog>([&](QDialog* dialog) {
      opened = true;
      dialog->reject();
    });
    Click(control::kAbout);
    return opened;
  }
  void End(EndWay way) override {
    // No question is expected here. If one opens, it is recorded as a failure and answered Yes, so
    // that the test does not hang in the box's loop.
    const auto watcher = WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      Fail("a question opened: " + box->text().toStdString());
      box->button(QMessageBox::Yes)->click();
    });
    AskToEnd(way);
    if (h_.window->isVisible()) Fail("the window is still shown");
  }
  QuestionSeen EndAnsweringQuestion(EndWay way, bool yes,
                                    const std::function<void()>& meanwhile) override {
    QuestionSeen seen;
    const auto watcher = WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      seen.opened = true;
      seen.text = box->text().toStdString();
      seen.caption = box->windowTitle().toStdString();
      seen.yesNo = box->standardButtons() == (QMessageBox::Yes | QMessageBox::No);
      // Both sides are pointers to the box's own buttons, so this holds only when No is the
      // default.
      seen.noByDefault = box->defaultButton() == box->button(QMessageBox::No);
      // Runs while the question is still open, and before its visibility is read, so a box
      // withdrawn by what happens here is noticed.
      if (meanwhile) meanwhile();
      // A withdrawn box is hidden at once, and its loop ends once this answer returns.
      seen.withdrawn = !box->isVisible();
      if (!seen.withdrawn) box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    AskToEnd(way);
    return seen;
  }

  bool PressKey(Key key) override {
    // The window's own focus: once a box over it has closed, the offscreen platform leaves no
    // window active, and the key is sent to the widget directly.
    QWidget* focus = h_.window->focusWidget();
    if (focus == nullptr || !focus->isEnabled()) {
      return false;
    }
    // Indexed by the value of `Key`, so the order must match that enum: Tab, Space, Return,
    // Escape.
    constexpr Qt::Key kKeys[] = {Qt::Key_Tab, Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape};
    QTest::keyClick(focus, kKeys[static_cast<int>(key)]);
    return true;
  }
  bool PressKeyOpeningABox(Key key) override {
    bool opened = false;
    const auto watcher = WhenModalOpens<QDialog>([&](QDialog* dialog) {
      opened = true;
      dialog->reject();
    });
    // PressKey has to stand on the left: `opened` is set while the key is being handled, and &&
    // reads it only afterwards.
    return PressKey(key) && opened;
  }
  bool PressKeyChoosingFile(Key key, const std::string& path) override {
    const auto watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
      test::ChooseInFileDialog(dialog, QFile::decodeName(QByteArray::fromStdString(path)));
    });
    // True means that the key was sent, not that a file dialog opened.
    return PressKey(key);
  }
  bool Ended() override { return !h_.window->isVisible(); }

  std::string WindowTitle() override { return h_.window->windowTitle().toStdString(); }
  std::string Text(int controlId) override { return h_.Text(controlId).toStdString(); }
  bool Enabled(int controlId) override { return h_.Enabled(controlId); }
  int Bar() override { return h_.Bar(); }
  // Stricter than FocusedControl: the window must become active and the application's focus be on
  // the control, whereas FocusedControl asks only for the window's own focus widget and gives 0 if
  // that is no template control.
  bool HasFocus(int controlId) override {
    return QTest::qWaitForWindowActive(h_.window.get()) &&
           QApplication::focusWidget() == h_.Control(controlId);
  }
  int FocusedControl() override {
    for (const ControlTemplate& control : kMainWindowControls) {
      if (h_.window->focusWidget() == h_.Control(control.id)) return control.id;
    }
    return 0;
  }
  SessionSnapshot Snapshot() override { return h_.window->Snapshot(); }
  std::vector<std::chrono::milliseconds> Sleeps() override { return h_.sleeps; }
  std::string ProgramName() override { return QApplication::applicationName().toStdString(); }
  std::filesystem::path StateFolder() override {
    return std::filesystem::path(QFile::encodeName(state_.path()).toStdString());
  }

  // Only collects the message; the scenario runs on, and the test function reports all messages at
  // the end.
  void Fail(const std::string& what) override { failures_ << QString::fromStdString(what); }
  const QStringList& Failures() const { return failures_; }

 private:
  // Escape or Enter to the control with the focus, or the close box; returns once the window
  // has handled it.
  void AskToEnd(EndWay way) {
    QWidget* focus = QApplication::focusWidget();
    QWidget* keyTarget = focus != nullptr ? focus : h_.window.get();
    switch (way) {
      case EndWay::kEscape:
        QTest::keyClick(keyTarget, Qt::Key_Escape);
        break;
      case EndWay::kEnter:
        QTest::keyClick(keyTarget, Qt::Key_Return);
        break;
      case EndWay::kCloseBox:
        h_.window->close();
        break;
    }
  }

  QDir folder_;
  // The order of these members matters. stateVariable_ needs the path of state_, and h_ is given a
  // pointer to logs_. Destruction runs backwards, so the window goes before the logs, and the
  // temporary folder is removed after both.
  QTemporaryDir state_;
  test::ScopedEnvironment stateVariable_{test::kStateFolderVariable,
                                         QFile::encodeName(state_.path()).toStdString()};
  SupportLogFiles logs_{"brelmox-updater test"};
  MainWindowHarness h_{/*runTimers=*/false, /*openFile=*/std::nullopt, &logs_};
  QStringList failures_;
};

}  // namespace

class DialogScenariosTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
    InitResources();
    QVERIFY(folder_.isValid());
  }

  // Qt Test pairs this with Scenario by the `_data` suffix and calls Scenario once for each row,
  // under the scenario's name.
  void Scenario_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < test::kDialogScenarios.size(); ++i) {
      QTest::newRow(test::kDialogScenarios[i].name) << static_cast<int>(i);
    }
  }
  void Scenario() {
    QFETCH(int, index);
    // Each row gets a new driver, and with it a new window, bus and state folder. Only the image
    // folder is shared between rows.
    QtDriver driver(folder_.path());
    test::kDialogScenarios[static_cast<std::size_t>(index)].run(driver);
    QVERIFY2(driver.Failures().isEmpty(), qPrintable(driver.Failures().join(QStringLiteral("; "))));
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::DialogScenariosTest)
#include "dialog_scenarios_test.moc"
