// The main window without a device: its state right after start, the controls' kinds, the
// layout from the template, and WindowPort calls made on other threads.

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <thread>

#include "res/maker.h"
#include "tests/support/gui_harness.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/resources.h"

namespace brelmox {

using test::MainWindowHarness;

class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
    InitResources();
  }

  void StateRightAfterStart() {
    MainWindowHarness h;
    QVERIFY(QTest::qWaitForWindowActive(h.window.get()));
    QCOMPARE(h.window->windowTitle(), QStringLiteral("Brelmox Updater"));

    const std::vector<std::pair<int, QByteArray>> texts = {
        {1001, "Browse"},
        {1002, "Start"},
        {1003, "disconnect"},
        {1008, ""},
        {1014, ""},
        {1015, "About"},
        {1016, "Device Infor:"},
        {1017, "Firmware Infor:"},
        {1018, ""},
        {1019, "Firmware:"},
        {1021, "Please get latest update at:"},
        {1022, QByteArray::fromStdString(std::string(maker::kWebAddress))},
    };
    for (const auto& [id, text] : texts) QCOMPARE(h.Text(id), text);

    QVERIFY(h.Enabled(1001));
    QVERIFY(!h.Enabled(1002));
    QVERIFY(h.Enabled(1015));
    QCOMPARE(h.Bar(), 0);
    QCOMPARE(QApplication::focusWidget(), h.Control(1001));
    // Only the three buttons take the focus, in template order (the path box is disabled).
    QCOMPARE(h.Control(1001)->nextInFocusChain(), h.Control(1002));
    QCOMPARE(h.Control(1002)->nextInFocusChain(), h.Control(1015));
    QVERIFY(!h.Enabled(1014));
    for (int id : {1003, 1007, 1008, 1016, 1017, 1018, 1019, 1020, 1021, 1022}) {
      QCOMPARE(h.Control(id)->focusPolicy(), Qt::NoFocus);
    }
    // With no device and no image nothing asks for a refresh: the buttons never change.
    h.Tick(3, 5);
    QVERIFY(h.Enabled(1001));
    QVERIFY(!h.Enabled(1002));
    QVERIFY(h.Enabled(1015));
  }

  void InstructionTextIsExactAndShowsElevenLines() {
    MainWindowHarness h;
    const QByteArray expected =
        "1.Connect the trigger in off state to the computer through a USB data line;\r\n"
        "2.Press GR button on the trigger to start up and enter into KV731 upgrade\r\n"
        "   agency mode;\r\n"
        "3.Press MODE button on KV731 to start up and enter into wireless upgrade\r\n"
        "   mode;\r\n"
        "4.Click [BROWSE] button to select the firmware to be updated;\r\n"
        "5.Click [UPDATE] button to start updating;\r\n"
        "6.Wait until the upgrade is completed and then disconnect (the speedlite will\r\n"
        "   restart automatically when the upgrade is completed.);\r\n"
        "7.If the upgrade is failed, please disconnect all the devices, turn off the\r\n"
        "   power, and try to update again according to the steps above.";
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
    h.window->SetControlText(1003, "QARVELT\t<b>KV</b> &amp;");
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

  // Controls sit where the template puts them, converted with the dialog font's units, then
  // moved by the fixed pixel adjustments; the window is 30 pixels taller than its template.
  void LayoutFollowsTheTemplateAndItsAdjustments() {
    MainWindowHarness h;
    const DialogBaseUnits u = MeasureBaseUnits(h.window->font());
    QVERIFY(u.avgCharWidth > 0 && u.charHeight > 0);
    const auto x = [&](int dlu) { return MulDiv(dlu, u.avgCharWidth, 4); };
    const auto y = [&](int dlu) { return MulDiv(dlu, u.charHeight, 8); };
    const auto rect = [](int left, int top, int right, int bottom) {
      return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    };
    QCOMPARE(h.window->size(), QSize(x(268), y(217) + 30));

    const std::vector<std::pair<int, QRect>> expected = {
        {1001, rect(x(220), y(42), x(261), y(56))},
        {1002, rect(x(78), y(62), x(124), y(75))},
        {1003, rect(x(60) + 10, y(10), x(214) + 10, y(20))},
        {1007, rect(x(10), y(82), x(260), y(94))},
        {1008, rect(x(10), y(98), x(161), y(110))},
        {1016, rect(x(11), y(9), x(48) + 10, y(19))},
        {1014, rect(x(49), y(42), x(213), y(56))},
        {1017, rect(x(11), y(25), x(48) + 20, y(35))},
        {1018, rect(x(60) + 10, y(25), x(214) + 10, y(34))},
        {1019, rect(x(11), y(44), x(46), y(53))},
        {1015, rect(x(147), y(62), x(193), y(75))},
        {1020, rect(x(10), y(113), x(260), y(192) + 30)},
        {1021, rect(x(22) + 39, y(200) + 30, x(161), y(209) + 30)},
        {1022, rect(x(166) - 39, y(200) + 30, x(236), y(209) + 30)},
    };
    for (const auto& [id, geometry] : expected) {
      QVERIFY2(h.Control(id)->geometry() == geometry, qPrintable(QString::number(id)));
    }
  }

  // A call from another thread returns without the window thread's help and is applied
  // there later, in the order the calls were made.
  void CallsFromOtherThreadsArePostedInOrder() {
    MainWindowHarness h;
    std::thread worker([&] {
      h.window->SetControlText(1008, "Updating....52.6%");
      h.window->SetProgress(52);
    });
    worker.join();  // returned although the window thread processed nothing meanwhile
    QCOMPARE(h.Text(1008), QByteArray());
    QCOMPARE(h.Bar(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(h.Text(1008), QByteArray("Updating....52.6%"), 30000);
    QCOMPARE(h.Bar(), 52);

    // A worker's change still queued is applied before a later one made on the window thread.
    std::thread([&] { h.window->SetControlText(1008, "Updating....99.9%"); }).join();
    h.window->SetControlText(1008, "Time out.");
    QCoreApplication::processEvents();
    QCOMPARE(h.Text(1008), QByteArray("Time out."));
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::MainWindowTest)
#include "main_window_test.moc"
