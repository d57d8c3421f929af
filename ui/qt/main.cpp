// SPDX-License-Identifier: MIT
// brelmox-updater: the desktop dialog. Runs the main window until it closes. Its options are in
// platform_choice/dialog_command_line.h.

#include <QApplication>
#include <span>

#include "platform_choice/dialog_command_line.h"
#include "platform_choice/dialog_platform.h"
#include "ui/qt/cquorlan_dlg.h"
#include "ui/qt/resources.h"
#include "session/support_log_files.h"

namespace {

// Qt's documented command-line options (the application's, the widgets' and the X11 ones), which
// QApplication takes out of argv.
constexpr brelmox::ToolkitOption kQtOptions[] = {
    {"-platform", true},
    {"-platformpluginpath", true},
    {"-platformtheme", true},
    {"-plugin", true},
    {"-qwindowgeometry", true},
    {"-qwindowicon", true},
    {"-qwindowtitle", true},
    {"-reverse", false},
    {"-session", true},
    {"-style", true},
    {"-stylesheet", true},
    {"-widgetcount", false},
    {"-display", true},
    {"-geometry", true},
    {"-title", true},
    {"-icon", true},
    {"-name", true},
    {"-visual", true},
    {"-sync", false},
    {"-nograb", false},
    {"-dograb", false},
};

}  // namespace

int main(int argc, char** argv) {
  // Help, version and a refusal answer before any display is needed: QApplication ends the
  // program where it finds none.
  const auto arguments = [&] { return std::span<char* const>(argv + 1, argv + argc); };
  const brelmox::DialogCommandLine early = brelmox::ReadDialogCommandLine(arguments(), kQtOptions);
  if (const auto exitCode = brelmox::AnswerWithoutWindow(early, BRELMOX_VERSION)) {
    return *exitCode;
  }

  // Takes Qt's own options out of argv; what is left must be ours.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
  QApplication::setApplicationVersion(QStringLiteral(BRELMOX_VERSION));
  brelmox::InitResources();
  const brelmox::DialogCommandLine options = brelmox::ReadDialogCommandLine(arguments());
  if (const auto exitCode = brelmox::AnswerWithoutWindow(options, BRELMOX_VERSION)) {
    return *exitCode;
  }

  brelmox::DialogPlatform platform(options.simulateModel);
  if (platform.Platform() == nullptr) return platform.ExitCode();

  // Each update leaves a log in the user's state folder, for support.
  brelmox::SupportLogFiles supportLogs("brelmox-updater " BRELMOX_VERSION);
  brelmox::MainWindowOptions windowOptions;
  windowOptions.logic.supportLog = &supportLogs;
  windowOptions.browseDirectory = QString::fromStdString(platform.SampleFolder());
  windowOptions.openFile = options.imagePath;

  brelmox::CQuorlanDlg window(*platform.Platform(), std::move(windowOptions));
  window.exec();
  return 0;
}
