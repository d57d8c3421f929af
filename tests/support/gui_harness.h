// SPDX-License-Identifier: MIT
#pragma once
// What the dialog tests share: the main window over a simulated bus with its timers ticked by
// hand, image files made with the image writer, and answers to modal dialogs as they open.

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QProgressBar>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "image/image_writer.h"
#include "rig/image_files.h"
#include "ui/qt/cquorlan_dlg.h"
#include "ui/qt/dialog_controls.h"

namespace brelmox::test {

// The main window, shown, over its own simulated bus. Unless asked for, timers do not run:
// Tick drives them.
struct MainWindowHarness {
  // `openFile`: the program's FILE; `supportLog`, when given, keeps the window's support logs.
  explicit MainWindowHarness(bool runTimers = false,
                             std::optional<std::string> openFile = std::nullopt,
                             SupportLogStore* supportLog = nullptr) {
    MainWindowOptions options;
    options.runTimers = runTimers;
    options.openFile = std::move(openFile);
    options.logic.supportLog = supportLog;
    options.logic.sleep = [this](std::chrono::milliseconds wait) { sleeps.push_back(wait); };
    window = std::make_unique<CQuorlanDlg>(bus, std::move(options));
    window->show();
  }
  ~MainWindowHarness() {
    window.reset();
    if (device) device->Stop();
  }

  // Plugs a simulated KV874C flash unit.
  SimDeviceId Plug(SimUpdateDeviceFaults faults = {}) {
    device = std::make_shared<SimUpdateDevice>();
    device->SetFaults(std::move(faults));
    deviceId = bus.Plug({}, device);
    return deviceId;
  }

  void Tick(int timerId, int times = 1) {
    for (int i = 0; i < times; ++i) window->OnTimer(timerId);
  }

  // Drops local files on the window's middle as the system delivers a drag: the drop only
  // where the entering drag was accepted. Returns once the window has chosen (it does so after
  // the drop has ended), a message box it opened included.
  void Drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    data.setUrls(urls);
    const QPoint middle = window->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    if (!enter.isAccepted()) return;
    QDropEvent drop(QPointF(middle), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    QCoreApplication::sendPostedEvents(window.get(), QEvent::MetaCall);
  }

  QWidget* Control(int id) const { return ControlById(window.get(), id); }
  QByteArray Text(int id) const { return ControlText(Control(id)); }
  bool Enabled(int id) const { return Control(id)->isEnabled(); }
  int Bar() const { return static_cast<QProgressBar*>(Control(control::kProgressBar))->value(); }

  SimBus bus;
  std::shared_ptr<SimUpdateDevice> device;
  SimDeviceId deviceId = kNoDevice;
  std::vector<std::chrono::milliseconds> sleeps;
  std::unique_ptr<CQuorlanDlg> window;
};

// Writes an image file for model `name` with `pages` pages of payload; `corrupt` flips one
// payload byte after the CRC was stored.
inline QString WriteImage(const QDir& folder, const char* fileName, std::string_view name,
                          int pages, bool corrupt = false) {
  const std::vector<std::uint8_t> payload =
      PositionalPayload(static_cast<std::size_t>(pages) * 1024);
  std::vector<std::uint8_t> file =
      BuildImageFile({.formatTag = "1.0", .name = name, .version = "2.00", .payload = payload});
  if (corrupt) file.back() ^= 0x01;
  const QString path = folder.filePath(QString::fromLatin1(fileName));
  if (!WriteBytes(path.toStdString(), file)) return {};
  return path;
}

// Picks `path` in an open file dialog and presses its Open. The dialog leaves its file-name box
// as it is while that box has the keyboard focus, which it takes once the dialog's window is
// active (sooner on a busy machine): the focus leaves the box first, or Open would find no file
// and the dialog would stay open.
inline void ChooseInFileDialog(QFileDialog* dialog, const QString& path) {
  if (QWidget* focused = dialog->focusWidget()) focused->clearFocus();
  dialog->selectFile(path);
  static_cast<QDialog*>(dialog)->accept();
}

// Calls `answer` with the first modal dialog of type T that opens, from the event loop, for as
// long as the returned watcher lives. The dialog runs its own loop (exec), so the answer must
// close it.
template <typename T>
[[nodiscard]] std::unique_ptr<QTimer> WhenModalOpens(std::function<void(T*)> answer) {
  auto poll = std::make_unique<QTimer>();
  QTimer* timer = poll.get();
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    if (T* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      answer(dialog);
    }
  });
  timer->start(5);
  return poll;
}

}  // namespace brelmox::test
