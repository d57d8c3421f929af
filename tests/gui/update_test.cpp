// SPDX-License-Identifier: MIT
// The main window over the simulated bus with a simulated flash unit: finding the device,
// choosing an image, a whole update, time-outs with and without the device, a rejected file,
// and ending the window in mid-update. Timers are ticked by hand; waits for the link's workers
// are bounded only to keep a broken build from hanging.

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
const QByteArray kSuccess = "Updated successfully.";

SimUpdateDeviceFaults HoldingAnswers() {
  SimUpdateDeviceFaults faults;
  faults.holdAnswers = true;
  return faults;
}

SimUpdateDeviceFaults NeverAnswering(std::size_t report) {
  SimUpdateDeviceFaults faults;
  faults.noAnswerAt = report;
  return faults;
}

// Presses Browse and picks `path` in the file dialog that opens.
void ChooseFile(MainWindowHarness& h, const QString& path) {
  const auto watcher = WhenModalOpens<QFileDialog>([path](QFileDialog* dialog) {
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
  });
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

  void DeviceTextThenAFittingImageEnablesStartAtTheNextRefresh() {
    MainWindowHarness h;
    h.Plug();
    h.Tick(3);
    QCOMPARE(h.Text(1003), QByteArray("QARVELT\tKV874C DFU"));
    QVERIFY(!h.Enabled(1002));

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
      dialog->selectFile(image_);
      static_cast<QDialog*>(dialog)->accept();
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
    QCOMPARE(h.Text(1018), QByteArray("KV874C\t2.00"));
    QVERIFY(!h.Enabled(1002));  // not before the refresh
    h.Tick(3);
    QVERIFY(h.Enabled(1002));
  }

  void CancelledBrowseChangesNothing() {
    MainWindowHarness h;
    h.Plug();
    h.Tick(3);
    const auto watcher = WhenModalOpens<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    h.Tick(3);
    QCOMPARE(h.Text(1014), QByteArray());
    QCOMPARE(h.window->Snapshot().imagePath, std::string());
    QVERIFY(!h.Enabled(1002));
  }

  // The status line and the bar follow the transfer; the buttons are off while it runs and
  // back at the first refresh after it has ended well.
  void WholeUpdate() {
    MainWindowHarness h;
    h.Plug(HoldingAnswers());
    ConnectAndLoad(h, image_);
    QVERIFY(h.Enabled(1002));

    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    QCOMPARE(h.Text(1008), QByteArray("Updating....0%"));
    // Before the refresh, Browse and About are still enabled but do nothing.
    int modalsOpened = 0;
    const auto watcher = WhenModalOpens<QDialog>([&](QDialog* dialog) {
      ++modalsOpened;
      dialog->reject();
    });
    QTest::mouseClick(h.Control(1015), Qt::LeftButton);
    QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    QCOMPARE(modalsOpened, 0);
    h.Tick(3);
    for (int id : {1001, 1002, 1015}) QVERIFY(!h.Enabled(id));

    // The link still opens the maker's page.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    QTest::mouseClick(h.Control(1022), Qt::LeftButton);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened, 1);

    // The header's answer releases the first page; the device holds its answer to the page.
    h.device->ReleaseHeldAnswers();
    QVERIFY(
        h.device->WaitUntil([](const UpdateDeviceModel& m) { return m.Pages().size() == 1024; }));
    QTRY_COMPARE_WITH_TIMEOUT(h.window->Snapshot().packetIndex, 19, kHangGuardMs);
    h.Tick(1);
    QCOMPARE(h.Bar(), 19 * 100 / 57);
    QCOMPARE(h.Text(1008), QByteArray("Updating....33.3%"));

    QTRY_VERIFY_WITH_TIMEOUT((h.device->ReleaseHeldAnswers(), h.Text(1008) == kSuccess),
                             kHangGuardMs);
    QVERIFY(h.device->Model().ResetReceived());
    h.Tick(1);
    QCOMPARE(h.Bar(), 100);
    h.Tick(3);
    for (int id : {1001, 1002, 1015}) QVERIFY(h.Enabled(id));
    QCOMPARE(modalsOpened, 0);
  }

  void TimeOutWithTheDeviceStillThereReconnects() {
    MainWindowHarness h;
    h.Plug(NeverAnswering(0));  // the header is never answered
    ConnectAndLoad(h, image_);
    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    h.Tick(3);
    int ticks = 0;
    while (h.Text(1008) != "Time out." && ticks < 1000) {
      h.Tick(2);
      ++ticks;
    }
    QCOMPARE(h.Text(1008), QByteArray("Time out."));
    QVERIFY(ticks > 100);
    QCOMPARE(h.Bar(), 0);
    QVERIFY(h.window->Snapshot().connected);
    QVERIFY(std::count(h.sleeps.begin(), h.sleeps.end(), std::chrono::milliseconds(50)) == 1);
    QCOMPARE(h.Text(1003), QByteArray("QARVELT\tKV874C DFU"));
    h.Tick(3);
    for (int id : {1001, 1002, 1015}) QVERIFY(h.Enabled(id));
  }

  void TimeOutAfterTheDeviceWentAwayKeepsTheButtonsOffUntilItReturns() {
    MainWindowHarness h;
    h.Plug(HoldingAnswers());
    ConnectAndLoad(h, image_);
    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    h.Tick(3);
    h.bus.Unplug(h.deviceId);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text(1003), QByteArray("disconnect"), kHangGuardMs);
    h.Tick(3);  // the removal's refresh comes while the update still runs
    h.Tick(2, 101);
    QCOMPARE(h.Text(1008), QByteArray("Time out."));
    QVERIFY(!h.window->Snapshot().connected);
    h.Tick(3, 3);
    for (int id : {1001, 1002, 1015}) QVERIFY(!h.Enabled(id));

    h.device->Stop();
    h.Plug();
    h.Tick(3);
    QCOMPARE(h.Text(1003), QByteArray("QARVELT\tKV874C DFU"));
    for (int id : {1001, 1002, 1015}) QVERIFY(h.Enabled(id));
  }

  void CorruptedFileIsRefusedInAMessageBox() {
    MainWindowHarness h;
    h.Plug();
    h.Tick(3);
    const QString bad = WriteImage(QDir(folder_.path()), "bad.dfu", "KV874C", 2, true);
    QMessageBox* box = nullptr;
    QString text;
    QString caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    std::unique_ptr<QTimer> boxWatcher;
    const auto watcher = WhenModalOpens<QFileDialog>([&](QFileDialog* dialog) {
      dialog->selectFile(bad);
      static_cast<QDialog*>(dialog)->accept();
      boxWatcher = WhenModalOpens<QMessageBox>([&](QMessageBox* opened) {
        box = opened;
        text = opened->text();
        caption = opened->windowTitle();
        icon = opened->icon();
        buttons = opened->standardButtons();
        opened->button(QMessageBox::Ok)->click();
      });
    });
    QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    QVERIFY(box != nullptr);
    QCOMPARE(text, QStringLiteral("unsupport file-4."));
    QCOMPARE(caption, QStringLiteral("brelmox-updater"));
    QCOMPARE(icon, QMessageBox::Warning);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    h.Tick(3);
    QVERIFY(!h.Enabled(1002));
    QVERIFY(h.Enabled(1001));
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
        dialog->selectFile(bad);
        static_cast<QDialog*>(dialog)->accept();
        inner = WhenModalOpens<QMessageBox>([&](QMessageBox* box) { answerModal(box); });
      });
      QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    }
    QCOMPARE(seenBehind, QByteArray("QARVELT\tKV874C DFU"));
  }

  // However the window ends, in mid-update too, the link is closed before the window goes.
  void EscapeEnterAndCloseBoxEndTheWindowWithTheLinkClosed_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Escape") << 0;
    QTest::newRow("Enter") << 1;
    QTest::newRow("close box") << 2;
  }
  void EscapeEnterAndCloseBoxEndTheWindowWithTheLinkClosed() {
    QFETCH(int, way);
    MainWindowHarness h;
    h.Plug(HoldingAnswers());
    ConnectAndLoad(h, image_);
    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    h.Tick(3);  // an update runs; every button is off
    QVERIFY(h.window->Snapshot().updating);
    QVERIFY(h.bus.OpenHandleCount() > 0);

    QWidget* keyTarget = QApplication::focusWidget() ? QApplication::focusWidget() : h.window.get();
    switch (way) {
      case 0:
        QTest::keyClick(keyTarget, Qt::Key_Escape);
        break;
      case 1:
        QTest::keyClick(keyTarget, Qt::Key_Return);
        break;
      default:
        QVERIFY(h.window->close());
        QCOMPARE(h.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(50)});
    }
    QVERIFY(!h.window->isVisible());
    QCOMPARE(h.bus.OpenHandleCount(), std::size_t{0});
    QVERIFY(!h.window->Snapshot().connected);
    // Later ticks would not reopen the link: the timers have ended with the window.
    h.device->ReleaseHeldAnswers();
    h.window.reset();
    QCOMPARE(h.bus.OpenHandleCount(), std::size_t{0});
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::UpdateTest)
#include "update_test.moc"
