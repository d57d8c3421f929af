// SPDX-License-Identifier: MIT
// brelmox-updater: the desktop dialog. Runs the main window until it closes.
//
//   brelmox-updater                   the devices on the USB bus
//   brelmox-updater --simulate[=MODEL]
//                                     a simulated device instead (a KV874C flash unit unless
//                                     MODEL names another, or "trigger"), with a sample image
//                                     that fits it in a temporary folder the file dialog opens in

#include <QApplication>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform_choice/dialog_platform.h"
#include "ui/qt/cquorlan_dlg.h"
#include "ui/qt/resources.h"

namespace {

constexpr std::string_view kSimulateOption = "--simulate";

void PrintHelp() {
  std::printf(
      "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash trigger "
      "over USB.\n"
      "Usage: brelmox-updater [OPTIONS]\n\n"
      "Options:\n"
      "  -h,--help             Print this help message and exit\n"
      "  --simulate[=MODEL]    Use a simulated device instead of the USB bus, with a sample image "
      "that fits it: a %s flash unit unless MODEL names another (%s)\n"
      "  --version             Display program version information and exit\n",
      std::string(brelmox::kDefaultSimulatedModel).c_str(),
      brelmox::SimulatedModelChoices().c_str());
}

// The program's options, read from what Qt leaves of the command line: `--simulate` sets
// `model` (to the default model when bare). Prints why and returns false for anything else.
bool ReadOptions(int argc, char** argv, std::optional<std::string>& model) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == kSimulateOption) {
      model = std::string(brelmox::kDefaultSimulatedModel);
    } else if (arg.starts_with(kSimulateOption) && arg[kSimulateOption.size()] == '=') {
      model = std::string(arg.substr(kSimulateOption.size() + 1));
    } else {
      std::fprintf(stderr, "brelmox-updater: unknown option \"%s\"; try --help\n", argv[i]);
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // --help and --version answer before any display is needed.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("%s\n", BRELMOX_VERSION);
      return 0;
    }
  }

  // Takes Qt's own options out of argv; what is left must be ours.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
  QApplication::setApplicationVersion(QStringLiteral(BRELMOX_VERSION));
  brelmox::InitResources();
  std::optional<std::string> model;
  if (!ReadOptions(argc, argv, model)) return 2;

  brelmox::DialogPlatform platform(model);
  if (platform.Platform() == nullptr) return platform.ExitCode();

  brelmox::MainWindowOptions windowOptions;
  windowOptions.browseDirectory = QString::fromStdString(platform.SampleFolder());

  brelmox::CQuorlanDlg window(*platform.Platform(), std::move(windowOptions));
  window.exec();
  return 0;
}
