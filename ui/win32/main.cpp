// SPDX-License-Identifier: MIT
// brelmox-updater.exe: the Windows dialog. Runs the main window until it closes. Its options are
// in platform_choice/dialog_command_line.h.

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <span>

#include "platform_choice/dialog_command_line.h"
#include "platform_choice/dialog_platform.h"
#include "session/support_log_files.h"
#include "ui/win32/cquorlan_dlg.h"

int main(int argc, char** argv) {
  const brelmox::DialogCommandLine options =
      brelmox::ReadDialogCommandLine(std::span<char* const>(argv + 1, argv + argc));
  if (const auto exitCode = brelmox::AnswerWithoutWindow(options, BRELMOX_VERSION)) {
    return *exitCode;
  }

  brelmox::DialogPlatform platform(options.simulateModel);
  if (platform.Platform() == nullptr) return platform.ExitCode();

  // The common-control classes, the progress bar among them. A failure is not reported: the
  // dialog then fails to open and the program ends.
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);

  // Each update leaves a log in the user's state folder, for support.
  brelmox::SupportLogFiles supportLogs("brelmox-updater " BRELMOX_VERSION);
  brelmox::win32::MainWindowOptions windowOptions;
  windowOptions.logic.supportLog = &supportLogs;
  windowOptions.browseDirectory = platform.SampleFolder();
  windowOptions.openFile = options.imagePath;

  brelmox::win32::CQuorlanDlg window(*platform.Platform(), std::move(windowOptions));
  window.DoModal(nullptr);
  return 0;
}
