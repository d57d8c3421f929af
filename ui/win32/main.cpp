// SPDX-License-Identifier: MIT
// brelmox-updater.exe: the Windows dialog. Runs the main window until it closes.
//
//   brelmox-updater                   the devices on the USB bus
//   brelmox-updater --simulate[=MODEL]
//                                     a simulated device instead (a KV874C flash unit unless
//                                     MODEL names another, or "trigger"), with a sample image
//                                     that fits it in a temporary folder the file dialog opens in

#include <windows.h>

#include <commctrl.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "image/sample_image.h"
#include "platform_choice/platform_session.h"
#include "ui/win32/cquorlan_dlg.h"

namespace {

// A folder of its own in the temporary folder, removed with its sample when the program ends.
class SampleFolder {
 public:
  SampleFolder() {
    std::error_code error;
    path_ = std::filesystem::temp_directory_path(error) /
            ("brelmox-updater-" + std::to_string(GetCurrentProcessId()));
    if (error || !std::filesystem::create_directory(path_, error)) path_.clear();
  }
  ~SampleFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // Writes the sample image for `product` and returns its path; empty when it cannot.
  std::string Write(std::string_view product) const {
    if (path_.empty()) return {};
    const brelmox::SampleImage sample = brelmox::MakeSampleImage(product);
    const std::filesystem::path file = path_ / sample.fileName;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(sample.bytes.data()),
              static_cast<std::streamsize>(sample.bytes.size()));
    return out.good() ? file.string() : std::string();
  }
  std::string Path() const { return path_.string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace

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

  std::optional<brelmox::SimulatedModel> simulated;
  if (simulate->count() > 0) {
    simulated = brelmox::ParseSimulatedModel(model);
    if (!simulated) {
      std::fprintf(stderr, "brelmox-updater: --simulate: unknown model \"%s\"; choose one of %s\n",
                   model.c_str(), brelmox::SimulatedModelChoices().c_str());
      return 2;
    }
  }

  std::unique_ptr<brelmox::PlatformSession> session;
  try {
    session = brelmox::MakePlatformSession(simulated);
  } catch (const brelmox::PlatformError& error) {
    std::fprintf(stderr, "brelmox-updater: %s\n", error.what());
    return 1;
  }

  // The common-control classes, the progress bar among them. A failure is not reported: the
  // dialog then fails to open and the program ends.
  INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
  InitCommonControlsEx(&classes);

  brelmox::win32::MainWindowOptions windowOptions;
  const SampleFolder sampleFolder;
  if (simulated) {
    const std::string sample = sampleFolder.Write(simulated->product);
    if (!sample.empty()) {
      windowOptions.browseDirectory = sampleFolder.Path();
      std::fprintf(stderr, "brelmox-updater: simulated device \"%s\"; sample image %s\n",
                   simulated->product.c_str(), sample.c_str());
    }
  }

  brelmox::win32::CQuorlanDlg window(session->Platform(), std::move(windowOptions));
  window.DoModal(nullptr);
  return 0;
}
