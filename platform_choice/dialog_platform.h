// SPDX-License-Identifier: MIT
#pragma once
// What a dialog program runs on: the system's HID layer, or with `--simulate[=MODEL[:FAULT]]`
// one simulated device and a sample image that fits it, in a temporary folder of its own that the
// file dialog opens in and that goes with this object.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform_choice/platform_session.h"

namespace brelmox {

class DialogPlatform {
 public:
  // `simulateModel` is the MODEL[:FAULT] given with --simulate, if any. Says on standard error what
  // was simulated, or why nothing can run; Platform() is then null and ExitCode() is what the
  // program returns: 2 for a model that names nothing, 1 when the system offers no USB HID
  // access.
  explicit DialogPlatform(const std::optional<std::string>& simulateModel);
  ~DialogPlatform();
  DialogPlatform(const DialogPlatform&) = delete;
  DialogPlatform& operator=(const DialogPlatform&) = delete;

  HidPlatform* Platform() { return session_ ? &session_->Platform() : nullptr; }
  int ExitCode() const { return exitCode_; }
  // The folder that holds the sample image; empty unless simulated and the sample was written.
  std::string SampleFolder() const { return sampleFolder_.string(); }

 private:
  void WriteSample(const SimulatedModel& model);

  std::unique_ptr<PlatformSession> session_;
  int exitCode_ = 0;
  std::filesystem::path sampleFolder_;
};

}  // namespace brelmox
