// brelmox-updater.exe: the Windows dialog. Runs the main window until it closes.
//
//   brelmox-updater                   the devices on the USB bus
//   brelmox-updater --simulate[=MODEL]
//                                     a simulated device instead (a KV874C flash unit unless
//                                     MODEL names another, or "trigger")

#include <windows.h>

#include <commctrl.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_error.h"
#include "cli/default_platforms.h"
#include "ui/win32/cquorlan_dlg.h"

int main(int argc, char** argv) {
  std::string model;
  CLI::App options(
      "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash "
      "trigger over USB.",
      "brelmox-updater");
  CLI::Option* simulate = options.add_flag(
      "--simulate{KV874C}", model,
      "Use a simulated device instead of the USB bus: a KV874C flash unit unless MODEL names "
      "another (" +
          brelmox::cli::SimulatedModelChoices() + ")");
  options.set_version_flag("--version", BRELMOX_VERSION);
  try {
    options.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return options.exit(error);
  }

  std::optional<brelmox::cli::SimulatedModel> simulated;
  if (simulate->count() > 0) {
    simulated = brelmox::cli::ParseSimulatedModel(model);
    if (!simulated) {
      std::fprintf(stderr, "brelmox-updater: --simulate: unknown model \"%s\"; choose one of %s\n",
                   model.c_str(), brelmox::cli::SimulatedModelChoices().c_str());
      return 2;
    }
  }

  std::unique_ptr<brelmox::cli::PlatformSession> session;
  try {
    session = brelmox::cli::MakeDefaultPlatform(simulated);
  } catch (const brelmox::cli::CliError& error) {
    std::fprintf(stderr, "brelmox-updater: %s\n", error.what());
    return 1;
  }

  // The common-control classes, the progress bar among them. A failure is not reported: the
  // dialog then fails to open and the program ends.
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);

  brelmox::win32::CQuorlanDlg window(session->Platform());
  window.DoModal(nullptr);
  return 0;
}
