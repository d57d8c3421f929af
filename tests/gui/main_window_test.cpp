// SPDX-License-Identifier: MIT
// The main window without a device, as only the Qt dialog builds it: the focus chain, the
// maker's link by keys (there and in the About box), the instruction text's lines, the controls'
// kinds, the layout from the template, and window calls made on other threads.

#include <QAccessible>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

#include "res/maker.h"
#include "session/instruction_text.h"
#include "tests/support/gui_harness.h"
#include "ui/dialog_templates.h"
#include "ui/main_window_layout.h"
#include "ui/qt/about_update.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/resources.h"

namespace brelmox {

using test::MainWindowHarness;

// Takes the web addresses the dialogs hand to the system's browser, in place of the browser.
class OpenedUrls : public QObject {
  Q_OBJECT

 public:
  explicit OpenedUrls(const QString& scheme) : scheme_(scheme) {
    QDesktopServices::setUrlHandler(scheme_, this, "Open");
  }
  ~OpenedUrls() override { QDesktopServices::unsetUrlHandler(scheme_); }
  QStringList opened;

 public slots:
  void Open(const QUrl& url) { opened << url.toString(); }

 private:
  QString scheme_;
};

// Tab from `from` reaches the link `link`, and Enter on it opens the maker's web page.
void ExpectLinkByKeys(QWidget* from, QWidget* link) {
  const QUrl maker(QString::fromUtf8(maker::kWebUrl.data(), maker::kWebUrl.size()));
  OpenedUrls urls(maker.scheme());
  from->setFocus();
  QTest::keyClick(from, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), link);
  QTest::keyClick(link, Qt::Key_Return);
  QCOMPARE(urls.opened, QStringList{maker.toString()});
  QVERIFY(link->isVisible());  // Enter on the link ends nothing
}

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
    InitResources();
  }

  // The start-up texts and states are a shared scenario (dialog_scenarios_test.cpp); here the
  // focus chain the Qt widgets make.
  void OnlyTheButtonsAndTheLinkTakeTheFocusInTemplateOrder() {
    MainWindowHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QCOMPARE(QApplication::focusWidget(), h.Control(1001));
    // Only the three buttons and the link take the focus, in template order (the path box is
    // disabled).
    QCOMPARE(h.Control(1001)->nextInFocusChain(), h.Control(1002));
    QCOMPARE(h.Control(1002)->nextInFocusChain(), h.Control(1015));
    QCOMPARE(h.Control(1015)->nextInFocusChain(), h.Control(1022));
    QVERIFY(!h.Enabled(1014));
    for (int id : {1003, 1007, 1008, 1016, 1017, 1018, 1019, 1020, 1021}) {
      QCOMPARE(h.Control(id)->focusPolicy(), Qt::NoFocus);
    }
  }

  void TheMakersLinkIsReachedWithTabAndOpensWithEnter() {
    MainWindowHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    ExpectLinkByKeys(h.Control(1015), h.Control(1022));
    AboutUpdate about;
    about.show();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    ExpectLinkByKeys(ControlById(&about, about_control::kOk),
                     ControlById(&about, about_control::kWebLink));
  }

  // Readers are told of the device text's and the status line's changes though neither has
  // the focus: both have the notification role, in a window readers call a frame (see
  // ui/qt/reader_roles.h; the events themselves are read on the accessibility bus, tests/a11y).
  void GivesReadersTheRolesThatMakeChangesHeard() {
    MainWindowHarness h;
    QCOMPARE(QAccessible::queryAccessibleInterface(h.window.get())->role(), QAccessible::Window);
    for (int id : {1003, 1008}) {
      QCOMPARE(QAccessible::queryAccessibleInterface(h.Control(id))->role(),
               QAccessible::Notification);
    }
    QCOMPARE(QAccessible::queryAccessibleInterface(h.Control(1018))->role(),
             QAccessible::StaticText);
  }

  // The program's FILE is chosen once the event loop runs, as Browse chooses: a fitting image
  // fills the path box and the firmware text; a refused one opens Browse's message box.
  void ChoosesTheProgramsFileAsBrowseDoes() {
    QTemporaryDir folder;
    const QByteArray good =
        QFile::encodeName(test::WriteImage(QDir(folder.path()), "good.dfu", "KV874C", 3));
    MainWindowHarness h(false, good.toStdString());
    QCOMPARE(h.Text(1014), QByteArray());  // not before the window is up
    QCoreApplication::sendPostedEvents(h.window.get(), QEvent::MetaCall);
    QCOMPARE(h.Text(1014), good);
    QCOMPARE(h.Text(1018), QByteArray("KV874C\t2.00"));

    const QByteArray bad = QFile::encodeName(
        test::WriteImage(QDir(folder.path()), "bad.dfu", "KV874C", 2, /*corrupt=*/true));
    QString said;
    const auto watcher = test::WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      said = box->text();
      box->button(QMessageBox::Ok)->click();
    });
    MainWindowHarness refused(false, bad.toStdString());
    QCoreApplication::sendPostedEvents(refused.window.get(), QEvent::MetaCall);
    QVERIFY2(said.startsWith(QStringLiteral("unsupport file-4.\nThe stored CRC 0x")),
             qPrintable(said));
  }

  void InstructionTextIsExactAndShowsElevenLines() {
    MainWindowHarness h;
    const QByteArray expected(kInstructionText.data(),
                              static_cast<qsizetype>(kInstructionText.size()));
    QCOMPARE(h.Text(1020), expected);
    auto* label = static_cast<QLabel*>(h.Control(1020));
    const QStringList shown = label->text().split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), 11);
    QCOMPARE(shown[2], QStringLiteral("   agency mode;"));
    QVERIFY(!label->text().contains(QLatin1Char('\r')));
    // Every line fits the box's width, so none is broken in two.
    const QFontMetrics metrics(label->font());
    for (const QString& line : shown) {
      QVERIFY2(metrics.horizontalAdvance(line) <= label->contentsRect().width(), qPrintable(line));
    }
  }

  void ControlsHaveTheirKinds() {
    MainWindowHarness h;
    for (int id : {1001, 1002, 1015}) QVERIFY(qobject_cast<QPushButton*>(h.Control(id)));
    auto* path = qobject_cast<QLineEdit*>(h.Control(1014));
    QVERIFY(path && path->isReadOnly() && !path->isEnabled() && path->hasFrame());
    auto* bar = qobject_cast<QProgressBar*>(h.Control(1007));
    QVERIFY(bar && bar->minimum() == 0 && bar->maximum() == 100 && !bar->isTextVisible());
    auto* instructions = qobject_cast<QLabel*>(h.Control(1020));
    QVERIFY(instructions && instructions->frameShape() == QFrame::Box);
    for (int id : {1003, 1008, 1016, 1017, 1018, 1019, 1021, 1022}) {
      auto* label = qobject_cast<QLabel*>(h.Control(id));
      QVERIFY(label && label->frameShape() == QFrame::NoFrame);
      QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
    }
    // The web link alone is red with the hand over it.
    QCOMPARE(h.Control(1022)->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(h.Control(1022)->cursor().shape(), Qt::BitmapCursor);
    QVERIFY(h.Control(1021)->palette().color(QPalette::WindowText) != QColor(255, 0, 0));
    QCOMPARE(h.Control(1021)->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(h.window->cursor().shape(), Qt::ArrowCursor);
    // Fixed size, no maximise box, the application icon.
    QCOMPARE(h.window->minimumSize(), h.window->maximumSize());
    QVERIFY(!(h.window->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(h.window->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!h.window->windowIcon().isNull());
  }

  // Texts from a device or a path are shown as they are, never as markup.
  void TextsAreShownAsPlainText() {
    MainWindowHarness h;
    h.window->Window().SetText(WindowItem::kDeviceText, "QARVELT\t<b>KV</b> &amp;", false);
    auto* label = static_cast<QLabel*>(h.Control(1003));
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QStringLiteral("QARVELT\t<b>KV</b> &amp;"));
  }

  void MulDivRoundsHalvesAwayFromZero_data() {
    QTest::addColumn<int>("a");
    QTest::addColumn<int>("b");
    QTest::addColumn<int>("c");
    QTest::addColumn<int>("result");
    QTest::newRow("exact") << 8 << 6 << 4 << 12;
    QTest::newRow("below half") << 5 << 13 << 8 << 8;      // 8.125
    QTest::newRow("half up") << 1 << 6 << 4 << 2;          // 1.5
    QTest::newRow("above half") << 7 << 13 << 8 << 11;     // 11.375 -> 11
    QTest::newRow("negative half") << -3 << 6 << 4 << -5;  // -4.5
    QTest::newRow("negative divisor") << 3 << 6 << -4 << -5;
    QTest::newRow("no overflow") << 1000000000 << 6 << 4 << 1500000000;
  }
  void MulDivRoundsHalvesAwayFromZero() {
    QFETCH(int, a);
    QFETCH(int, b);
    QFETCH(int, c);
    QFETCH(int, result);
    QCOMPARE(MulDiv(a, b, c), result);
  }

  // The window is its template converted with the dialog font's units, 30 pixels taller. Every
  // control lies inside it; none covers another except the update hint and the web link, which
  // are moved towards each other; the rows keep their order from top to bottom, and the
  // columns their shared edges.
  void LayoutKeepsTheTemplatesShape() {
    MainWindowHarness h;
    const DialogBaseUnits u = MeasureBaseUnits(h.window->font());
    QVERIFY(u.avgCharWidth > 0 && u.charHeight > 0);
    QCOMPARE(h.window->size(),
             QSize(MulDiv(kMainWindowSize.width, u.avgCharWidth, 4),
                   MulDiv(kMainWindowSize.height, u.charHeight, 8) + kMainWindowExtraHeight));

    const auto at = [&](int id) { return h.Control(id)->geometry(); };
    const QRect inside(QPoint(0, 0), h.window->size());
    for (const ControlTemplate& c : kMainWindowControls) {
      QVERIFY2(inside.contains(at(c.id)), qPrintable(QString::number(c.id)));
      QVERIFY2(!at(c.id).isEmpty(), qPrintable(QString::number(c.id)));
    }
    for (const ControlTemplate& a : kMainWindowControls) {
      for (const ControlTemplate& b : kMainWindowControls) {
        if (a.id >= b.id) continue;
        const bool meant = a.id == control::kUpdateHint && b.id == control::kWebLink;
        QVERIFY2(at(a.id).intersects(at(b.id)) == meant,
                 qPrintable(QString("%1 and %2").arg(a.id).arg(b.id)));
      }
    }

    using namespace control;
    // Rows from top to bottom: device, firmware, file, buttons, bar, status, instructions,
    // update hint.
    const int rows[] = {kDeviceText,  kFirmwareText, kPathBox,      kStart,
                        kProgressBar, kStatusLine,   kInstructions, kUpdateHint};
    for (std::size_t i = 1; i < std::size(rows); ++i) {
      QVERIFY2(at(rows[i - 1]).bottom() < at(rows[i]).top(), qPrintable(QString::number(rows[i])));
    }
    const std::pair<int, int> sameTop[] = {
        {kPathBox, kBrowse}, {kStart, kAbout}, {kUpdateHint, kWebLink}};
    for (const auto& [a, b] : sameTop) QCOMPARE(at(a).top(), at(b).top());
    const std::pair<int, int> leftToRight[] = {{kDeviceLabel, kDeviceText},
                                               {kFirmwareLabel, kFirmwareText},
                                               {kFileLabel, kPathBox},
                                               {kPathBox, kBrowse},
                                               {kStart, kAbout}};
    for (const auto& [a, b] : leftToRight) QVERIFY(at(a).right() < at(b).left());
    const std::pair<int, int> sameLeft[] = {{kDeviceLabel, kFirmwareLabel},
                                            {kDeviceLabel, kFileLabel},
                                            {kDeviceText, kFirmwareText},
                                            {kProgressBar, kStatusLine},
                                            {kProgressBar, kInstructions}};
    for (const auto& [a, b] : sameLeft) QCOMPARE(at(a).left(), at(b).left());
    QCOMPARE(at(kProgressBar).right(), at(kInstructions).right());
    QVERIFY(at(kUpdateHint).left() < at(kWebLink).left());
  }

  // A call from another thread returns without the window thread's help and is applied
  // there later, in the order the calls were made.
  void CallsFromOtherThreadsArePostedInOrder() {
    MainWindowHarness h;
    std::thread worker([&] {
      h.window->Window().SetText(WindowItem::kStatusLine, "Updating....52.6%", false);
      h.window->Window().SetProgress(52);
    });
    worker.join();  // returned although the window thread processed nothing meanwhile
    QCOMPARE(h.Text(1008), QByteArray());
    QCOMPARE(h.Bar(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text(1008), QByteArray("Updating....52.6%"), 30000);
    QCOMPARE(h.Bar(), 52);

    // A worker's change still queued is applied before a later one made on the window thread.
    std::thread([&] {
      h.window->Window().SetText(WindowItem::kStatusLine, "Updating....99.9%", false);
    }).join();
    h.window->Window().SetText(WindowItem::kStatusLine, "Time out.", false);
    QCoreApplication::processEvents();
    QCOMPARE(h.Text(1008), QByteArray("Time out."));
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::MainWindowTest)
#include "main_window_test.moc"
