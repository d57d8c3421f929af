// SPDX-License-Identifier: MIT
#include "platform_choice/dialog_platform.h"

#include <cstdio>
#include <fstream>
#include <random>

#include "image/sample_image.h"

namespace brelmox {
namespace {

// Sets up what the dialog runs on and cleans up after it. The constructor checks the --simulate
// value, then makes the session, then writes the sample image; a failure in the first two steps
// leaves session_ null and exitCode_ set. A sample that cannot be written is no failure: the
// simulated device still runs, only without a sample folder.
constexpr const char* kProgram = "brelmox-updater";

// A new folder under the temporary folder; empty when none can be made.
std::filesystem::path MakeOwnFolder() {
  std::error_code error;
  const std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::random_device random;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::filesystem::path folder =
        base / (std::string(kProgram) + "-" + std::to_string(random()));
    // False without an error means the name is already taken, so another number is tried. Only a
    // folder made here is returned, which matters because the destructor deletes it with all its
    // contents.
    if (std::filesystem::create_directory(folder, error)) return folder;
  }
  return {};
}

}  // namespace

DialogPlatform::DialogPlatform(const std::optional<std::string>& simulateModel) {
  std::optional<SimulatedDevice> simulated;
  if (simulateModel) {
    simulated = ParseSimulatedDevice(*simulateModel);
    if (!simulated) {
      std::fprintf(stderr, "%s: --simulate: \"%s\" names no device\n", kProgram,
                   simulateModel->c_str());
      exitCode_ = 2;
      return;
    }
  }
  try {
    session_ = simulated ? MakeSimulatedSession({*simulated}) : MakePlatformSession(std::nullopt);
  } catch (const PlatformError& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
    exitCode_ = 1;
    return;
  }
  if (simulated) WriteSample(simulated->model);
}

DialogPlatform::~DialogPlatform() {
  std::error_code ignored;
  // The error_code form keeps a failed removal from throwing out of the destructor.
  if (!sampleFolder_.empty()) std::filesystem::remove_all(sampleFolder_, ignored);
}

void DialogPlatform::WriteSample(const SimulatedModel& model) {
  sampleFolder_ = MakeOwnFolder();
  if (sampleFolder_.empty()) return;
  const SampleImage sample = MakeSampleImage(model.product);
  const std::filesystem::path file = sampleFolder_ / sample.fileName;
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(sample.bytes.data()),
            static_cast<std::streamsize>(sample.bytes.size()));
  out.close();
  // Tested after close(), so a failed open, a short write and a failed last flush all end here.
  if (!out) {
    std::error_code ignored;
    std::filesystem::remove_all(sampleFolder_, ignored);
    // Cleared so that SampleFolder() does not offer a folder that is gone.
    sampleFolder_.clear();
    return;
  }
  std::fprintf(stderr, "%s: simulated device \"%s\"; sample image %s\n", kProgram,
               model.product.c_str(), file.string().c_str());
}

}  // namespace brelmox
