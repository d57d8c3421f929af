// SPDX-License-Identifier: MIT
// idle-floor: the least any Qt dialog with the updater's three timers can cost while it waits.
// An empty dialog whose timers run with the main window's periods and do nothing at all, so
// that scripts/idle_cost.sh can set the updater's idle cost beside what the toolkit's event loop
// alone spends on the same wake-ups.

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "ui/main_dialog_logic.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QDialog dialog;
  dialog.setWindowTitle(QStringLiteral("idle floor"));
  QTimer timers[3];
  const std::chrono::milliseconds periods[3] = {brelmox::UpdateSession::kProgressPeriod,
                                                brelmox::UpdateSession::kWatchdogPeriod,
                                                brelmox::UpdateSession::kDevicePeriod};
  for (int i = 0; i < 3; ++i) {
    QObject::connect(&timers[i], &QTimer::timeout, &dialog, [] {});
    timers[i].start(periods[i]);
  }
  dialog.show();
  return app.exec();
}
