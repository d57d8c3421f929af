// brelmox-updater: the desktop dialog. Runs the main window until it closes.
//
//   brelmox-updater                   the devices on the USB bus
//   brelmox-updater --simulate[=MODEL]
//                                     a simulated device instead (a KV874C flash unit unless
//                                     MODEL names another, or "trigger"), with a sample image
//                                     that fits it in a temporary folder the file dialog opens in

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "cli/cli_error.h"
#include "cli/default_platforms.h"
#include "ui/qt/cquorlan_dlg.h"
#include "ui/qt/resources.h"
#include "ui/qt/sample_image.h"

namespace {

// The program's options. Qt's own options (-platform and the like) are not among them.
std::unique_ptr<CLI::App> MakeOptions(std::string& model, CLI::Option*& simulate) {
  auto options = std::make_unique<CLI::App>(
      "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash "
      "trigger over USB.",
      "brelmox-updater");
  simulate = options->add_flag(
      "--simulate{KV874C}", model,
      "Use a simulated device instead of the USB bus, with a sample image that fits it: a KV874C "
      "flash unit unless MODEL names another (" +
          brelmox::cli::SimulatedModelChoices() + ")");
  options->set_version_flag("--version", BRELMOX_VERSION);
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  std::string model;
  CLI::Option* simulate = nullptr;
  {
    // --help and --version answer before any display is needed.
    auto early = MakeOptions(model, simulate);
    early->allow_extras();
    try {
      early->parse(argc, argv);
    } catch (const CLI::ParseError& error) {
      return early->exit(error);
    }
  }

  // Takes Qt's own options out of argv; what is left must be ours.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brelmox-updater"));
  QApplication::setApplicationVersion(QStringLiteral(BRELMOX_VERSION));
  brelmox::InitResources();
  auto options = MakeOptions(model, simulate);
  try {
    options->parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    return options->exit(error);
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

  brelmox::MainWindowOptions windowOptions;
  QTemporaryDir sampleFolder;  // removed with its sample when the program ends
  if (simulated && sampleFolder.isValid()) {
    const QString sample = brelmox::WriteSampleImage(sampleFolder.path(), simulated->product);
    if (!sample.isEmpty()) {
      windowOptions.browseDirectory = sampleFolder.path();
      std::fprintf(stderr, "brelmox-updater: simulated device \"%s\"; sample image %s\n",
                   simulated->product.c_str(), qPrintable(sample));
    }
  }

  brelmox::CQuorlanDlg window(session->Platform(), std::move(windowOptions));
  window.exec();
  return 0;
}
