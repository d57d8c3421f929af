// SPDX-License-Identifier: MIT
// `brelmox update FILE --all`, `--device A --device B ...`, `--wait-for N`: several devices
// updated at the same time, each by a DeviceWorker of its own, in the run's UnitPool
// (cli/run/unit_pool.h). With --latest each device gets the newest image for its own model.

#include <algorithm>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/commands/commands.h"
#include "cli/commands/latest_images.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_choice.h"
#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"
#include "cli/files/image_check.h"
#include "cli/files/output_path.h"
#include "cli/run/multi_reporter.h"
#include "cli/run/run_stop.h"
#include "cli/run/unit_pool.h"
#include "cli/text/cli_error.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLoopPeriod{50};

// Whether a name given to --device is this device's path or place.
bool Names(const ListedDevice& device, const std::string& wanted) {
  return device.path == wanted || (!device.place.empty() && device.place == wanted);
}

class ManyRun {
 public:
  ManyRun(const UpdateOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options), io_(io), platform_(platform), reporter_(io, options.json), stop_(io) {}

  int Run();

 private:
  std::vector<ListedDevice> ChooseDevices();
  // The devices chosen now; empty while the run has to wait. Throws when it cannot go on.
  std::vector<ListedDevice> TryChoose(bool lastTry);
  // The image the device gets; null, with the reason in `whyNot`, when the catalog has none
  // for its model.
  const CheckedImage* ImageFor(const ListedDevice& device, std::string& whyNot);
  // Null: the run's one image file.
  const ImageSource* SourceFor(const ListedDevice& device);
  // What the run writes, as its messages name it.
  std::string ImageName() const;
  void Confirm(const std::vector<ListedDevice>& devices);
  int UpdateAll(const std::vector<ListedDevice>& devices);

  const UpdateOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  MultiReporter reporter_;
  RunStop stop_;
  CheckedImage checked_;                           // the file's, without --latest
  std::optional<LatestImages> latest_;             // with --latest
  std::vector<std::unique_ptr<TraceLog>> traces_;  // each device's, checked before the question
  std::vector<std::string> reported_;              // paths already reported as left alone
};

int ManyRun::Run() {
  RequireAnswerableQuestion(
      options_.yes,
      "write " + (options_.latest ? "the newest firmware" : options_.file) + " without asking",
      io_);
  if (options_.latest) {
    latest_.emplace(options_.catalog, options_.json, io_);
  } else {
    checked_ = LoadImageOrThrow(options_.file);
  }
  // Each device's trace is named once the devices are known; their folder is known now.
  if (options_.trace) RequireOutputFolder(*options_.trace);
  if (!latest_) reporter_.Image(options_.file, checked_.image.name, checked_.firmwareText);
  const std::vector<ListedDevice> devices = ChooseDevices();
  traces_ = TraceLogsFor(options_.trace, options_.force, options_.file, devices);
  Confirm(devices);
  return UpdateAll(devices);
}

std::vector<ListedDevice> ManyRun::ChooseDevices() {
  const bool waits = options_.wait || options_.waitFor;
  const Clock::time_point began = Clock::now();
  bool announced = false;
  for (;;) {
    const bool lastTry =
        !waits || (options_.waitSeconds &&
                   Clock::now() - began >= std::chrono::duration<double>(*options_.waitSeconds));
    std::vector<ListedDevice> chosen = TryChoose(lastTry);
    if (!chosen.empty()) return chosen;
    if (!announced) {
      reporter_.Waiting(
          options_.waitSeconds,
          options_.waitFor.value_or(options_.all ? 1 : static_cast<int>(options_.devices.size())));
    }
    announced = true;
    const Clock::time_point next = Clock::now() + UpdateSession::kDevicePeriod;
    while (Clock::now() < next) {
      stop_.ThrowIfStopped();
      std::this_thread::sleep_for(std::min<Clock::duration>(kLoopPeriod, next - Clock::now()));
    }
  }
}

std::vector<ListedDevice> ManyRun::TryChoose(bool lastTry) {
  std::vector<ListedDevice> fitting;
  std::vector<std::pair<ListedDevice, std::string>> leftAlone;
  std::vector<std::string> missing;
  const std::vector<ListedDevice> present = ListUpdaterDevices(platform_);
  const auto named = [this](const ListedDevice& device) {
    return options_.devices.empty() ||
           std::any_of(options_.devices.begin(), options_.devices.end(),
                       [&](const std::string& wanted) { return Names(device, wanted); });
  };
  for (const std::string& wanted : options_.devices) {
    if (std::none_of(present.begin(), present.end(),
                     [&](const ListedDevice& device) { return Names(device, wanted); })) {
      missing.push_back(wanted);
    }
  }
  for (const ListedDevice& device : present) {
    if (!named(device)) continue;
    std::string noImage;
    const CheckedImage* image = ImageFor(device, noImage);
    if (image == nullptr) {
      leftAlone.emplace_back(device, std::move(noImage));
    } else if (std::optional<std::string> reason = WhyLeftAlone(device, image->image)) {
      leftAlone.emplace_back(device, std::move(*reason));
    } else {
      fitting.push_back(device);
    }
  }
  const std::size_t wanted =
      options_.waitFor ? static_cast<std::size_t>(*options_.waitFor) : std::size_t{1};
  const bool ready = missing.empty() && fitting.size() >= wanted;
  if (!ready && !lastTry) return {};

  for (const auto& [device, reason] : leftAlone) {
    if (std::find(reported_.begin(), reported_.end(), device.path) != reported_.end()) continue;
    reported_.push_back(device.path);
    reporter_.Skipped(RowOf(device), reason);
    if (device.access == InterfaceAccess::kNoPermission) io_.err << PermissionAdvice(device.path);
  }
  if (ready) return fitting;
  if (!missing.empty()) {
    std::string names;
    for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
    throw CliError(kExitNoDevice, "no device at " + names +
                                      (options_.wait || options_.waitFor ? " appeared in time"
                                                                         : "; see `brelmox list`"));
  }
  if (present.empty()) {
    throw CliError(kExitNoDevice, "no device with the updater's USB identifiers (" +
                                      UpdaterIdsText() +
                                      "); connect them in their update mode, or add --wait-for N");
  }
  if (fitting.empty()) {
    if (latest_) {
      throw CliError(kExitNoDevice, "the maker's list of firmware has an image for none of the " +
                                        std::to_string(present.size()) + " devices present");
    }
    throw CliError(kExitNoDevice, "the image " + options_.file + " fits none of the " +
                                      std::to_string(present.size()) +
                                      " devices present; `brelmox info " + options_.file +
                                      "` lists the devices it fits");
  }
  throw CliError(kExitNoDevice, "only " + std::to_string(fitting.size()) + " of the " +
                                    std::to_string(wanted) + " devices the image fits appeared");
}

const CheckedImage* ManyRun::ImageFor(const ListedDevice& device, std::string& whyNot) {
  if (!latest_) return &checked_;
  // A device whose strings cannot be read names no model; WhyLeftAlone says why with any image.
  if (!device.product) return &checked_;
  const LatestImage* image = latest_->For(device);
  if (image == nullptr) whyNot = LatestImages::NoImageText("the " + device.modelName);
  return image == nullptr ? nullptr : &image->kept.checked;
}

const ImageSource* ManyRun::SourceFor(const ListedDevice& device) {
  return latest_ ? &latest_->For(device)->source : nullptr;
}

std::string ManyRun::ImageName() const {
  return latest_ ? "the newest firmware from the maker's list"
                 : options_.file + " (" + checked_.image.name + ")";
}

void ManyRun::Confirm(const std::vector<ListedDevice>& devices) {
  if (options_.yes) return;
  std::ostringstream question;
  question << "Write " << ImageName() << " to " << devices.size()
           << (devices.size() == 1 ? " device" : " devices") << "?\n";
  for (const ListedDevice& device : devices) {
    const ChosenDevice row = RowOf(device);
    question << "  " << row.Label() << "  \"" << row.product << "\"  " << device.path;
    if (latest_) question << "  " << latest_->For(device)->entry.version;
    question << '\n';
  }
  question << "[y/N] ";
  stop_.Confirm(question.str());
}

int ManyRun::UpdateAll(const std::vector<ListedDevice>& devices) {
  NoticeFanOut notices(platform_);
  const ImageSource image{.file = options_.file};
  UnitPool pool(platform_, notices, reporter_, image, stop_);
  for (std::size_t i = 0; i < devices.size(); ++i) {
    if (options_.trace) {
      const ChosenDevice row = RowOf(devices[i]);
      reporter_.Note("Tracing " + row.Label() + " into " + TracePathFor(*options_.trace, row));
    }
    pool.Start(devices[i], std::nullopt, std::move(traces_[i]), {}, SourceFor(devices[i]));
  }
  while (!pool.Empty()) {
    std::this_thread::sleep_for(kLoopPeriod);
    pool.Turn([](const UnitPool::Unit&) {});
  }
  reporter_.Redraw(true);
  return EndOfRun(reporter_, pool.Stopped());
}

}  // namespace

int RunUpdateMany(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  return ManyRun(options, io, platform).Run();
}

}  // namespace brelmox::cli
