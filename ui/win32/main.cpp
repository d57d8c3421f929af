// SPDX-License-Identifier: MIT
// brelmox-updater.exe: the Windows dialog. Runs the main window until it closes.
//
//   brelmox-updater                   the devices on the USB bus
//   brelmox-updater --simulate[=MODEL]
//                                     a simulated device instead (a KV874C flash unit unless
//                                     MODEL names another, or "trigger"), with a sample image
//                                     that fits it in a temporary folder the file dialog opens in

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include <CLI/CLI.hpp>
#include <optional>
#include <string>

#include "platform_choice/dialog_platform.h"
#include "ui/win32/cquorlan_dlg.h"

int main(int argc, char** argv) {
  std::string model;
  CLI::App options(
      "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash "
      "trigger over USB.",
      "brelmox-updater");
  CLI::Option* simulate = options.add_flag(
      "--simulate{KV874C}", model,
      "Use a simulated device instead of the USB bus, with a sample image that fits it: a KV874C "
      "flash unit unless MODEL names another (" +
          brelmox::SimulatedModelChoices() + ")");
  options.set_version_flag("--version", BRELMOX_VERSION);
  try {
    options.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return options.exit(error);
  }

  std::optional<std::string> simulated;
  if (simulate->count() > 0) simulated = model;
  brelmox::DialogPlatform platform(simulated);
  if (platform.Platform() == nullptr) return platform.ExitCode();

  // The common-control classes, the progress bar among them. A failure is not reported: the
  // dialog then fails to open and the program ends.
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);

  brelmox::win32::MainWindowOptions windowOptions;
  windowOptions.browseDirectory = platform.SampleFolder();

  brelmox::win32::CQuorlanDlg window(*platform.Platform(), std::move(windowOptions));
  window.DoModal(nullptr);
  return 0;
}
