// SPDX-License-Identifier: MIT
// idle-floor: the least any Qt dialog with the updater's three timers can cost while it waits.
// An empty dialog whose timers run with the main window's periods and do nothing at all, so
// that scripts/idle_cost.sh can set the updater's idle cost beside what the toolkit's event loop
// alone spends on the same wake-ups.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "session/update_session.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("idle floor"));
  constexpr auto& kTimers = brelmox::UpdateSession::kTimers;
  QTimer timers[kTimers.size()];
  for (std::size_t i = 0; i < kTimers.size(); ++i) {
    QObject::connect(&timers[i], &QTimer::timeout, &dialog, [] {});
    timers[i].start(kTimers[i].period);
  }
  dialog.show();
  return app.exec();
}
