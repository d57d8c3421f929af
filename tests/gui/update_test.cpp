// SPDX-License-Identifier: MIT
// What only the Qt main window shows over the simulated bus: the file dialog it opens, the web
// link during an update, and timers that keep running behind modal boxes. The scenarios every
// dialog shares are in dialog_scenarios_test.cpp. Waits are bounded only to keep a broken build
// from hanging.

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "res/maker.h"
#include "tests/support/gui_harness.h"
#include "ui/qt/resources.h"

namespace brelmox {

using test::MainWindowHarness;
using test::WhenModalOpens;
using test::WriteImage;

namespace {

constexpr int kHangGuardMs = 30000;

SimUpdateDeviceFaults HoldingAnswers() {
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  return faults;
}

// Presses Browse and picks `path` in the file dialog that opens.
void ChooseFile(MainWindowHarness& h, const QString& path) {
  const auto watcher = WhenModalOpens<QFileDialog>(
      [path](QFileDialog* dialog) { test::ChooseInFileDialog(dialog, path); });
  QTest::mouseClick(h.Control(1001), Qt::LeftButton);
}

// Loads a fitting image into a connected window and lets the next refresh enable Start.
void ConnectAndLoad(MainWindowHarness& h, const QString& image) {
  h.Tick(3);
  ChooseFile(h, image);
  h.Tick(3);
}

}  // namespace

class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  int opened = 0;

 public slots:
  void Open(const QUrl&) { ++opened; }
};

class UpdateTest : public QObject {
  Q_OBJECT

  QTemporaryDir folder_;
  QString image_;

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
    InitResources();
    QVERIFY(folder_.isValid());
    image_ = WriteImage(QDir(folder_.path()), "kv874c.dfu", "KV874C", 3);
    QVERIFY(!image_.isEmpty());
  }

  // The shell's request reaches the file dialog: its title, its filters with the first one
  // selected, one existing file to open.
  void BrowseOpensTheFileDialogWithItsTitleAndFilters() {
    MainWindowHarness h;
    h.Plug();
    h.Tick(3);
    // The dialog is answered first and checked afterwards, so a failed check cannot leave it
    // open.
    QString title;
    QStringList filters;
    QString selectedFilter;
    QFileDialog::FileMode mode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    const auto watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      selectedFilter = dialog->selectedNameFilter();
      mode = dialog->fileMode();
      acceptMode = dialog->acceptMode();
      test::ChooseInFileDialog(dialog, image_);
    });
    QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    QCOMPARE(title, QStringLiteral("open"));
    // The file dialog trims the leading space of the first filter's name.
    const QStringList expectedFilters = {QStringLiteral("Firmware Files (*.dfu)"),
                                         QStringLiteral("Binary Files (*.bin)"),
                                         QStringLiteral("All Files (*)")};
    QCOMPARE(filters, expectedFilters);
    QCOMPARE(selectedFilter, expectedFilters.front());
    QCOMPARE(mode, QFileDialog::ExistingFile);
    QCOMPARE(acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(h.Text(1014), QFile::encodeName(image_));
  }

  // While an update runs and every button is off, the web link still opens the maker's page.
  void TheLinkStillOpensThePageDuringAnUpdate() {
    MainWindowHarness h;
    h.Plug(HoldingAnswers());
    ConnectAndLoad(h, image_);
    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    h.Tick(3);
    for (int id : {1001, 1002, 1015}) QVERIFY(!h.Enabled(id));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QTest::mouseClick(h.Control(1022), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, 1);
  }

  // The window's timers keep running while a message box or the About box is open over it: a
  // device plugged in meanwhile is found and shown.
  void TimersKeepRunningBehindModalBoxes_data() {
    QTest::addColumn<bool>("aboutBox");
    QTest::newRow("message box") << false;
    QTest::newRow("About box") << true;
  }
  void TimersKeepRunningBehindModalBoxes() {
    QFETCH(bool, aboutBox);
    MainWindowHarness h(/*runTimers=*/true);
    const QString bad = WriteImage(QDir(folder_.path()), "short.dfu", "KV874C", 1, true);
    QByteArray seenBehind;
    std::unique_ptr<QTimer> inner;
    const auto answerModal = [&](QDialog* modal) {
      h.Plug();
      // The device timer ticks every 100 ms; the bound only guards against a hang.
      QDeadlineTimer guard(kHangGuardMs);
      while (h.Text(1003) == "disconnect" && !guard.hasExpired()) QTest::qWait(10);
      seenBehind = h.Text(1003);
      modal->reject();
    };
    std::unique_ptr<QTimer> watcher;
    if (aboutBox) {
      watcher = WhenModalOpens<QDialog>(answerModal);
      QTest::mouseClick(h.Control(1015), Qt::LeftButton);
    } else {
      watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
        test::ChooseInFileDialog(dialog, bad);
        inner = WhenModalOpens<QMessageBox>([&](QMessageBox* box) { answerModal(box); });
      });
      QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    }
    QCOMPARE(seenBehind, QByteArray("QARVELT\tKV874C DFU"));
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::UpdateTest)
#include "update_test.moc"
