// SPDX-License-Identifier: MIT
// Saves pictures of the dialogs for the README: the main window at start, in mid-update with
// the simulated flash unit, after success, after an image file was dropped on it, the message box
// of a refused file, and the About box. Not a test; run it by hand:
//   xvfb-run -a build/debug/tests/gui/gui_screenshots docs
// A second argument ends each file's name, for a set taken at another scale:
//   QT_SCALE_FACTOR=1.5 xvfb-run -a build/debug/tests/gui/gui_screenshots docs -144dpi

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

#include "tests/support/gui_harness.h"
#include "ui/qt/about_update.h"
#include "ui/qt/resources.h"

namespace {

using brelmox::test::ChooseInFileDialog;
using brelmox::test::MainWindowHarness;

bool Save(QWidget* widget, const QDir& folder, const char* name, const QString& suffix) {
  QCoreApplication::processEvents();
  const QString path = folder.filePath(QString::fromLatin1(name) + suffix + QStringLiteral(".png"));
  if (!widget->grab().save(path)) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

// Lets the held answers go until the device has `pages` pages (or the image is complete).
void ReleaseUntil(MainWindowHarness& h, std::size_t pages) {
  for (int round = 0; round < 10000; ++round) {
    const brelmox::UpdateDeviceModel model = h.device->Model();
    if (model.Pages().size() >= pages * 1024 || model.ResetReceived()) return;
    h.device->ReleaseHeldAnswers();
    QTest::qWait(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
  brelmox::InitResources();
  const QDir out(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("."));
  const QString suffix = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  QTemporaryDir images;
  const QString image =
      brelmox::test::WriteImage(QDir(images.path()), "kv874c-2.00.dfu", "KV874C", 10);

  bool ok = true;
  {
    MainWindowHarness h;
    ok &= Save(h.window.get(), out, "main-window-start", suffix);
  }
  {
    MainWindowHarness h;
    brelmox::SimUpdateDeviceFaults holding;
    holding.holdAnswers = true;
    h.Plug(holding);
    h.Tick(3);
    auto watcher = brelmox::test::WhenModalOpens<QFileDialog>(
        [&](QFileDialog* dialog) { ChooseInFileDialog(dialog, image); });
    QTest::mouseClick(h.Control(1001), Qt::LeftButton);
    h.Tick(3);
    QTest::mouseClick(h.Control(1002), Qt::LeftButton);
    h.Tick(3);
    ReleaseUntil(h, 6);
    QTest::qWait(50);
    h.Tick(1);
    ok &= Save(h.window.get(), out, "main-window-updating", suffix);
    ReleaseUntil(h, 11);
    for (int round = 0; round < 10000 && h.Text(1008) != "Updated successfully."; ++round) {
      h.device->ReleaseHeldAnswers();
      QTest::qWait(1);
    }
    h.Tick(1);
    h.Tick(3);
    ok &= Save(h.window.get(), out, "main-window-success", suffix);
  }
  {
    MainWindowHarness h;
    h.Plug();
    h.Tick(3);
    h.Drop({image});
    h.Tick(3);
    ok &= Save(h.window.get(), out, "main-window-dropped", suffix);
  }
  {
    // The program's file is chosen once the window is up; a damaged one opens the message box.
    const QString damaged = brelmox::test::WriteImage(QDir(images.path()), "damaged.dfu", "KV874C",
                                                      2, /*corrupt=*/true);
    const auto watcher = brelmox::test::WhenModalOpens<QMessageBox>([&](QMessageBox* box) {
      ok &= Save(box, out, "message-box-refused", suffix);
      box->button(QMessageBox::Ok)->click();
    });
    MainWindowHarness h(false, damaged.toStdString());
    QCoreApplication::sendPostedEvents(h.window.get(), QEvent::MetaCall);
  }
  {
    brelmox::AboutUpdate about;
    about.show();
    ok &= Save(&about, out, "about-box", suffix);
  }
  return ok ? 0 : 1;
}
