// SPDX-License-Identifier: MIT
// `brelmox update FILE`: the update the dialog performs, through the same session, watchdog,
// reconnect and texts. The tool drives the session as a window would: it runs the three timers,
// forwards device notices, presses Start once the device is there and the image fits it, and
// follows the session's events until they say how the update ended. With several devices (`--all`,
// several
// `--device`, `--wait-for`) cmd_update_many.cpp takes over.

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/commands/catalog_commands.h"
#include "cli/commands/commands.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_choice.h"
#include "cli/devices/device_listing.h"
#include "cli/devices/path_filter_platform.h"
#include "cli/files/image_check.h"
#include "cli/files/trace_log.h"
#include "cli/run/device_update.h"
#include "cli/run/run_stop.h"
#include "cli/run/update_reporter.h"
#include "cli/text/cli_error.h"
#include "cli/text/hex_text.h"
#include "cli/text/terminal_text.h"
#include "image/device_table.h"
#include "session/refusal_words.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

class UpdateRun {
 public:
  UpdateRun(const UpdateOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options),
        io_(io),
        platform_(platform),
        reporter_(io, options.json),
        stop_(io),
        trace_(options.trace
                   ? std::make_unique<TraceLog>(*options.trace, options.force, options.file)
                   : nullptr) {}

  int Run();

 private:
  // With several devices that the image fits and none named: the one the user picks.
  void ChooseDevice(const FirmwareImage& image);
  void WaitForDevice();
  void Confirm();
  void Start();
  int FollowUpdate();

  // One turn of the loop: the device's timers and events, then Ctrl-C and the stop signals.
  void Pump();
  void HandleInterrupt();
  [[noreturn]] void StopUpdate();
  [[noreturn]] void Fail(const UpdateEnd& end);

  void CheckUnopenableDevices();
  std::string DeviceName(const SessionSnapshot& snapshot) const;

  const UpdateOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  UpdateReporter reporter_;
  RunStop stop_;
  // Declared before the device's logic, so that it outlives the link workers that call it.
  std::unique_ptr<TraceLog> trace_;
  std::optional<PathFilterPlatform> chosen_;  // the device picked among several
  std::optional<DeviceUpdate> device_;        // over the chosen device, else over platform_

  bool following_ = false;
  std::string imageName_;
};

int UpdateRun::Run() {
  RequireAnswerableQuestion(options_.yes, "write " + options_.file + " without asking", io_);
  const CheckedImage checked = LoadImageOrThrow(options_.file);
  imageName_ = checked.image.name;
  reporter_.Image(options_.file, imageName_, checked.firmwareText);
  ChooseDevice(checked.image);
  device_.emplace(chosen_ ? *chosen_ : platform_, trace_.get());

  if (const auto refused = device_->Open({.file = options_.file})) {
    throw CliError(kExitImageRefused, RefusalErrorCode(refused->reason),
                   RefusalText(options_.file, *refused));
  }
  WaitForDevice();
  Confirm();
  Start();
  return FollowUpdate();
}

void UpdateRun::ChooseDevice(const FirmwareImage& image) {
  std::vector<ListedDevice> fitting = ListUpdaterDevices(platform_);
  std::erase_if(fitting, [&](const ListedDevice& d) { return WhyLeftAlone(d, image).has_value(); });
  if (fitting.size() < 2) return;
  std::string names;
  std::string menu;
  for (std::size_t i = 0; i < fitting.size(); ++i) {
    const ChosenDevice row = RowOf(fitting[i]);
    names += (names.empty() ? "" : ", ") + TerminalText(row.Label());
    menu += "  " + std::to_string(i + 1) + "  " + TerminalText(row.Label()) + "  \"" +
            TerminalText(row.product) + "\"  " + TerminalText(row.path) + '\n';
  }
  // Writing to the first of them would be a guess.
  if (options_.yes) {
    throw CliError(kExitUsage, std::to_string(fitting.size()) + " devices fit " + options_.file +
                                   " (" + names +
                                   "); name one with --device, or update them all with --all");
  }
  const std::string answer = stop_.Ask(
      std::to_string(fitting.size()) + " devices fit " + TerminalText(options_.file) + ":\n" +
      menu + "Write it to which one? [1-" + std::to_string(fitting.size()) + ", Enter for none] ");
  std::size_t picked = 0;
  for (std::size_t i = 0; i < fitting.size(); ++i) {
    if (answer == std::to_string(i + 1)) picked = i + 1;
  }
  if (picked == 0) {
    throw CliError(kExitFailure, error_code::kNotConfirmed,
                   "no device chosen; nothing was written");
  }
  chosen_.emplace(platform_, fitting[picked - 1].path);
}

void UpdateRun::WaitForDevice() {
  const Clock::time_point began = Clock::now();
  bool announced = false;
  for (;;) {
    Pump();
    if (!device_->TakeDeviceTick()) continue;
    const SessionSnapshot snapshot = device_->Snapshot();
    if (snapshot.connected) {
      reporter_.Connected(device_->Device());
      if (device_->StartEnabled()) return;
      // The windows' sentence for a misfit, then the codes the header and the device give.
      throw CliError(kExitNoDevice, options_.file + " does not fit the device at " +
                                        TerminalText(snapshot.devicePath) + ". " +
                                        TerminalText(MisfitSentence(imageName_, snapshot.product)) +
                                        " Model codes: the image " +
                                        Hex(snapshot.imageModelCode, 4) + ", the device " +
                                        Hex(snapshot.deviceModelCode, 4) + "; `brelmox info " +
                                        options_.file + "` lists the devices it fits");
    }
    CheckUnopenableDevices();
    const std::string where = options_.devices.empty() ? "" : " at " + options_.devices.front();
    if (!options_.wait) {
      throw CliError(kExitNoDevice, "no device" + where + " with the updater's USB identifiers (" +
                                        UpdaterIdsText() +
                                        "); "
                                        "connect it in its update mode, or add --wait");
    }
    if (!announced) reporter_.Waiting(options_.waitSeconds);
    announced = true;
    if (options_.waitSeconds &&
        Clock::now() - began >= std::chrono::duration<double>(*options_.waitSeconds)) {
      std::ostringstream seconds;
      seconds << *options_.waitSeconds;
      throw CliError(kExitNoDevice,
                     "no device" + where + " appeared within " + seconds.str() + " s");
    }
  }
}

// A device that is there but cannot be opened will not open by waiting: say why now.
void UpdateRun::CheckUnopenableDevices() {
  for (const ListedDevice& device : ListUpdaterDevices(platform_)) {
    if (device.access == InterfaceAccess::kNoPermission) {
      throw CliError(kExitNoDevice, "found " + device.product.value_or("a device") + " at " +
                                        device.path + ", but this user may not open it\n" +
                                        PermissionAdvice(device.path));
    }
    if (device.access == InterfaceAccess::kOtherError && !options_.wait) {
      throw CliError(kExitNoDevice, "found " + device.product.value_or("a device") + " at " +
                                        device.path +
                                        ", but it cannot be opened (is another program using it?)");
    }
  }
}

void UpdateRun::Confirm() {
  if (options_.yes || chosen_) return;  // picking the device answered the question
  stop_.Confirm("Write " + TerminalText(options_.file) + " (" + TerminalText(imageName_) + ") to " +
                DeviceName(device_->Snapshot()) + "? [y/N] ");
}

void UpdateRun::Start() {
  if (const DeviceUpdate::StartOutcome start = device_->Start(); !start.began) {
    if (start.refusal) {
      throw CliError(kExitImageRefused, RefusalErrorCode(start.refusal->reason),
                     RefusalText(options_.file, *start.refusal));
    }
    throw CliError(kExitNoDevice,
                   "the update did not begin: the device went away or no longer fits the image");
  }
  following_ = true;
}

int UpdateRun::FollowUpdate() {
  for (;;) {
    if (const std::optional<UpdateEnd> end = device_->Follow(reporter_)) {
      if (!end->success()) Fail(*end);
      reporter_.Finished(*end);
      return kExitSuccess;
    }
    Pump();
  }
}

void UpdateRun::Pump() {
  device_->Pump(reporter_);
  HandleInterrupt();
}

void UpdateRun::HandleInterrupt() {
  if (!following_) {
    stop_.ThrowIfStopped();
    return;
  }
  const RunStop::Step step = stop_.Poll([this](const std::string& text) {
    reporter_.Pause(false);  // answered: the question's line is closed
    reporter_.Note(text);
  });
  reporter_.Pause(stop_.Asking());
  if (step == RunStop::Step::kStop) StopUpdate();
}

void UpdateRun::StopUpdate() {
  device_->Stop();
  Fail(StoppedEnd());
}

void UpdateRun::Fail(const UpdateEnd& end) {
  reporter_.Finished(end);
  throw CliError(end.code, ErrorCode{end.Code()}, end.message);
}

std::string UpdateRun::DeviceName(const SessionSnapshot& snapshot) const {
  // The opening quote is a char, for the reason given at Quoted in cmd_list.cpp.
  return '"' + TerminalText(snapshot.product) + "\" at " + TerminalText(snapshot.devicePath);
}

// One device, with the image file given or, with --latest, the newest for its model.
int RunOne(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  if (!options.latest) return UpdateRun(options, io, platform).Run();
  RequireAnswerableQuestion(options.yes, "write the newest firmware without asking", io);
  UpdateOptions withFile = options;
  withFile.file = LatestFileForDevice(options, io, platform);
  return UpdateRun(withFile, io, platform).Run();
}

}  // namespace

int RunUpdate(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);
  if (UpdatesSeveral(options)) return RunUpdateMany(options, io, platform);
  if (options.devices.empty()) return RunOne(options, io, platform);
  PathFilterPlatform filtered(platform, options.devices.front());
  return RunOne(options, io, filtered);
}

}  // namespace brelmox::cli
