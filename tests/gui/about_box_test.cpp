// SPDX-License-Identifier: MIT
// The About box: its texts, the wider company control, the link, white as the transparent
// colour of both pictures, and the three ways to close it.

#include <QDesktopServices>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "res/maker.h"
#include "ui/qt/about_update.h"
#include "ui/qt/dialog_controls.h"
#include "ui/qt/dialog_units.h"
#include "ui/qt/resources.h"

namespace brelmox {

// Receives the URLs the dialogs hand to the system's browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> opened;

 public slots:
  // Qt finds this slot by the name "Open" given to setUrlHandler, so it must stay a slot with one
  // QUrl parameter; a rename would still compile and the link test would catch nothing.
  void Open(const QUrl& url) { opened.append(url); }
};

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name without the ending. Each test builds its own box, so none depends
// on another's clicks or palette.
class AboutBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InitResources(); }

  void ShowsNameVersionCompanyAndAddressWithOkFocused() {
    AboutUpdate about;
    about.show();
    // QApplication::focusWidget() is null while no window of the program is active, so the focus
    // check below needs this wait.
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QCOMPARE(about.windowTitle(), QStringLiteral("ABOUT"));
    QCOMPARE(ControlText(ControlById(&about, about_control::kVersionText)),
             QByteArray("Brelmox Updater  Version:1.34"));
    QCOMPARE(static_cast<QLabel*>(ControlById(&about, about_control::kVersionText))->text(),
             QStringLiteral("Brelmox Updater  Version:1.34"));
    QCOMPARE(ControlText(ControlById(&about, about_control::kCompanyName)).toStdString(),
             maker::kCompanyName);
    QCOMPARE(ControlText(ControlById(&about, about_control::kWebLink)).toStdString(),
             maker::kWebAddress);
    QCOMPARE(static_cast<QPushButton*>(ControlById(&about, about_control::kOk))->text(),
             QStringLiteral("OK"));
    QCOMPARE(QApplication::focusWidget(), ControlById(&about, about_control::kOk));
    // The box keeps its template size.
    const DialogBaseUnits units = MeasureBaseUnits(about.font());
    // The expected size comes from the box's own font, so the test holds whatever font the
    // platform picks.
    QCOMPARE(about.size(), QSize(DluToPixelsX(218, units), DluToPixelsY(142, units)));
    QCOMPARE(about.minimumSize(), about.maximumSize());
  }

  void CompanyControlIsEightyPixelsWiderOnTheSameCentre() {
    AboutUpdate about;
    const QRect inTemplate = DluToPixels({50, 81, 123, 11}, MeasureBaseUnits(about.font()));
    const QRect company = ControlById(&about, about_control::kCompanyName)->geometry();
    QCOMPARE(company.width(), inTemplate.width() + 80);
    // Half of the 80 extra pixels go to each side: the left edge moves 40 to the left, the right
    // edge 40 to the right, and the centre stays.
    QCOMPARE(company.left(), inTemplate.left() - 40);
    QCOMPARE(company.top(), inTemplate.top());
    QCOMPARE(company.height(), inTemplate.height());
  }

  void LinkIsRedShowsTheHandAndOpensTheMakersPage() {
    UrlCatcher catcher;
    // The handler catches https addresses only; one with another scheme would go to the system
    // instead of the catcher.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    AboutUpdate about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    QWidget* link = ControlById(&about, about_control::kWebLink);
    QCOMPARE(link->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    QCOMPARE(link->cursor().shape(), Qt::BitmapCursor);
    QCOMPARE(ControlById(&about, about_control::kCompanyName)->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(about.cursor().shape(), Qt::ArrowCursor);

    QTest::mouseClick(link, Qt::LeftButton);
    // The handler is registered for the whole process while the catcher is local, so it is removed
    // straight after the click, before the comparisons below can return early.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QCOMPARE(catcher.opened.size(), 1);
    QCOMPARE(catcher.opened.front().toString().toStdString(), maker::kWebUrl);
    QVERIFY(about.isVisible());  // the box stays open
  }

  // Every pixel of each picture: where the picture is pure white, the box's background
  // shows; elsewhere the picture's own colour.
  void WhiteOfBothPicturesShowsTheBackground_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("at");
    QTest::newRow("maker's logo") << kMakerLogoPath << AboutUpdate::kLogoAt;
    QTest::newRow("flash unit") << kFlashUnitPath << AboutUpdate::kFlashUnitAt;
  }
  void WhiteOfBothPicturesShowsTheBackground() {
    QFETCH(QString, path);
    QFETCH(QPoint, at);
    // A colour far from white, so a white pixel that was painted instead of left out cannot pass
    // for background.
    const QColor background(30, 110, 60);
    AboutUpdate about;
    QPalette palette = about.palette();
    palette.setColor(QPalette::Window, background);
    about.setPalette(palette);
    // The pixels under the pictures only; the texts below them may overlap the flash unit.
    for (const ControlTemplate& control : kAboutBoxControls) {
      ControlById(&about, control.id)->hide();
    }

    // Both images get the same 32-bit format, so their pixels can be compared one by one. grab()
    // renders the box without it being shown.
    const QImage shown = about.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!picture.isNull());
    int white = 0;
    int coloured = 0;
    for (int y = 0; y < picture.height(); ++y) {
      for (int x = 0; x < picture.width(); ++x) {
        const QRgb source = picture.pixel(x, y);
        // Only exact white counts: a pixel of 254, 255, 255 is coloured and must appear unchanged.
        const bool isWhite = qRed(source) == 255 && qGreen(source) == 255 && qBlue(source) == 255;
        const QColor expected = isWhite ? background : QColor(source);
        QCOMPARE(QColor(shown.pixel(at + QPoint(x, y))), expected);
        ++(isWhite ? white : coloured);
      }
    }
    // The picture has both kinds, so the comparison proves something.
    QVERIFY(white > 0);
    QVERIFY(coloured > 0);
  }

  void OkEscapeAndTheCloseBoxEachCloseTheBox_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("OK") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("close box") << 2;
  }
  void OkEscapeAndTheCloseBoxEachCloseTheBox() {
    QFETCH(int, way);
    AboutUpdate about;
    // exec() blocks until the box closes, so the closing action is queued first and runs inside
    // exec()'s own event loop.
    QTimer::singleShot(0, &about, [&] {
      switch (way) {
        case 0:
          QTest::mouseClick(ControlById(&about, about_control::kOk), Qt::LeftButton);
          break;
        case 1:
          QTest::keyClick(&about, Qt::Key_Escape);
          break;
        default:
          about.close();
      }
    });
    // All three ways give 0, which is QDialog::Rejected, so the result does not tell OK from
    // Escape.
    QCOMPARE(about.exec(), 0);
    QVERIFY(!about.isVisible());
  }
};

}  // namespace brelmox

QTEST_MAIN(brelmox::AboutBoxTest)
#include "about_box_test.moc"
