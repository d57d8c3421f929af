// SPDX-License-Identifier: MIT
// `brelmox station IMAGE`: a repair shop's or a production line's run. The image is read and
// checked once and its bytes kept; then every unit that it fits is updated as soon as it is
// plugged in, several at once, each by a DeviceWorker of its own. A unit is updated once per
// plug-in: whatever the outcome, it is not started again until it has left the bus and come
// back. `--record FILE` appends one line per finished unit.

#include <algorithm>
#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <thread>

#include "cli/commands/commands.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_choice.h"
#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"
#include "cli/files/image_check.h"
#include "cli/record/record_file.h"
#include "cli/record/sha256.h"
#include "cli/record/station_record.h"
#include "cli/run/confirmation.h"
#include "cli/run/device_worker.h"
#include "cli/run/multi_reporter.h"
#include "cli/system/answer_poller.h"
#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::milliseconds kLoopPeriod{50};
// The system may give this user the rights to a device a moment after it appears: a device
// that cannot be opened is left alone only once it has stayed so for this many device polls.
constexpr int kAccessPolls = 10;

// The bus's removal notices, kept for the station's loop: a unit that left and came back under
// the same path between two polls is a new plug-in all the same.
class Removals final : public DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(DeviceNotice notice) override {
    if (notice.event != DeviceNotice::Event::kRemoveComplete) return;
    std::lock_guard lock(mutex_);
    paths_.insert(std::move(notice.interfaceName));
  }
  std::set<std::string> Take() {
    std::lock_guard lock(mutex_);
    return std::exchange(paths_, {});
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

class StationRun {
 public:
  StationRun(const StationOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options),
        io_(io),
        platform_(platform),
        reporter_(io.out, UpdateReporter::FormFor(options.json, io),
                  MultiReporter::Layout::kStation),
        answers_(io.inFd),
        stopQuestion_(io, answers_),
        notices_(platform) {
    notices_.Register(&removals_, &removals_);
  }
  // Whatever ends the run, the workers still running stop before their links go away.
  ~StationRun() {
    stop_.store(true);
    units_.clear();
    notices_.Register(&removals_, nullptr);
  }

  int Run();

 private:
  struct Unit {
    std::unique_ptr<DeviceWorker> worker;
    std::size_t row = 0;
    int number = 0;
    ListedDevice device;
  };
  // A path taken in this plug-in: its unit updated, being updated, or left alone.
  struct Seen {
    bool leftDuringUpdate = false;  // it went while its unit was being updated
  };

  void Confirm();
  void Poll();
  void Start(const ListedDevice& device);
  void Reap();
  void Record(const Unit& unit);
  void HandleInterrupt();
  bool MayStart() const;
  bool Ended() const;
  bool Running(const std::string& path) const;

  const StationOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  MultiReporter reporter_;
  AnswerPoller answers_;
  StopQuestion stopQuestion_;
  KeptImage kept_;
  ImageSource image_;
  RecordedImage recorded_;
  std::optional<RecordFile> record_;
  std::string runId_;
  std::atomic<bool> stop_{false};  // Ctrl-C stops the units being updated
  bool ending_ = false;            // Ctrl-C while none was being updated
  std::optional<std::string> recordError_;
  std::vector<std::string> unrecorded_;  // units whose line could not be written
  std::map<std::string, Seen> seen_;
  std::map<std::string, int> unopenable_;  // device polls since the path was first unopenable
  int started_ = 0;
  int finished_ = 0;
  Removals removals_;
  NoticeFanOut notices_;   // after removals_, which it reports to
  std::list<Unit> units_;  // being updated; after everything they use
};

int StationRun::Run() {
  RequireAnswerableQuestion(
      options_.yes, "update every unit that " + options_.file + " fits without asking", io_);
  kept_ = LoadKeptImageOrThrow(options_.file);
  image_ = {.file = options_.file, .kept = &kept_.bytes};
  recorded_ = {.file = options_.file,
               .version = VersionTextOf(kept_.checked.image),
               .sha256 = Sha256Hex(kept_.bytes)};
  reporter_.Image(options_.file, kept_.checked.image.name, kept_.checked.firmwareText);
  reporter_.Note("SHA-256 " + recorded_.sha256);
  if (options_.record) record_.emplace(*options_.record, options_.file);
  Confirm();
  if (options_.record) {
    reporter_.Note("Recording every unit in " + TerminalText(*options_.record));
  }
  runId_ = NewRunId();
  reporter_.Note("Waiting for units that the image fits; " +
                 (options_.count ? "the run ends after " + std::to_string(*options_.count) +
                                       (*options_.count == 1 ? " unit" : " units")
                                 : std::string("Ctrl-C ends the run")));

  Clock::time_point nextPoll = Clock::now();
  for (;;) {
    Reap();
    if (Ended()) break;
    if (Clock::now() >= nextPoll) {
      Poll();
      nextPoll = Clock::now() + UpdateSession::kDevicePeriod;
    }
    reporter_.Redraw();
    HandleInterrupt();
    std::this_thread::sleep_for(kLoopPeriod);
  }
  reporter_.Redraw(true);

  if (recordError_) {
    reporter_.Summary(kExitFailure);
    std::string names;
    for (const std::string& unit : unrecorded_) names += (names.empty() ? "" : ", ") + unit;
    throw CliError(kExitFailure, *recordError_ + "; not in the record: " + names);
  }
  return EndOfRun(reporter_, stop_.load());
}

void StationRun::Confirm() {
  if (options_.yes) return;
  AskConfirmation(
      "Update every unit that this image fits with " + TerminalText(options_.file) + "? [y/N] ",
      io_, answers_);
}

void StationRun::Poll() {
  const std::set<std::string> removed = removals_.Take();
  const std::vector<ListedDevice> present = ListUpdaterDevices(platform_);
  const auto isPresent = [&](const std::string& path) {
    return std::any_of(present.begin(), present.end(),
                       [&](const ListedDevice& device) { return device.path == path; });
  };
  // A path that left is free for its next plug-in; while its unit is still being updated, once
  // that unit has ended.
  for (auto it = seen_.begin(); it != seen_.end();) {
    if (isPresent(it->first) && !removed.contains(it->first)) {
      ++it;
    } else if (Running(it->first)) {
      it->second.leftDuringUpdate = true;
      ++it;
    } else {
      it = seen_.erase(it);
    }
  }
  std::erase_if(unopenable_, [&](const auto& entry) { return !isPresent(entry.first); });

  for (const ListedDevice& device : present) {
    if (seen_.contains(device.path)) continue;
    const std::optional<std::string> reason = WhyLeftAlone(device, kept_.checked.image);
    if (reason && device.access != InterfaceAccess::kOpenable &&
        ++unopenable_[device.path] < kAccessPolls) {
      continue;
    }
    unopenable_.erase(device.path);
    seen_[device.path] = {};
    if (reason) {
      reporter_.Skipped(RowOf(device), *reason);
      if (device.access == InterfaceAccess::kNoPermission) {
        io_.err << PermissionAdvice(device.path) << std::flush;
        reporter_.BlockBroken();
      }
    } else if (MayStart()) {
      Start(device);
    }
  }
}

void StationRun::Start(const ListedDevice& device) {
  const ChosenDevice row = RowOf(device);
  Unit unit{.worker = nullptr, .row = 0, .number = ++started_, .device = device};
  unit.row = reporter_.Add(row, unit.number);
  unit.worker = std::make_unique<DeviceWorker>(platform_, notices_, row, image_, nullptr,
                                               reporter_.For(unit.row), stop_);
  unit.worker->Launch();
  units_.push_back(std::move(unit));
}

void StationRun::Reap() {
  for (auto it = units_.begin(); it != units_.end();) {
    if (!it->worker->Done()) {
      ++it;
      continue;
    }
    reporter_.Ended(it->row, it->worker->End(), it->worker->Seconds());
    ++finished_;
    Record(*it);
    if (const auto seen = seen_.find(it->device.path);
        seen != seen_.end() && seen->second.leftDuringUpdate) {
      seen_.erase(seen);
    }
    it = units_.erase(it);
  }
}

void StationRun::Record(const Unit& unit) {
  if (!record_) return;
  const DeviceWorker& worker = *unit.worker;
  const std::optional<std::string> error =
      record_->Append(RecordLine({.run = runId_,
                                  .unit = unit.number,
                                  .start = worker.StartedUtc(),
                                  .end = worker.EndedUtc(),
                                  .seconds = worker.Seconds(),
                                  .path = unit.device.path,
                                  .place = unit.device.place,
                                  .manufacturer = unit.device.manufacturer,
                                  .product = unit.device.product,
                                  .serial = unit.device.serial,
                                  .model = unit.device.modelName,
                                  .outcome = worker.End()},
                                 recorded_));
  if (!error) return;
  unrecorded_.push_back(worker.Device().Label() + " (unit " + std::to_string(unit.number) + ")");
  if (recordError_) return;
  recordError_ = TerminalText(record_->Path()) + ": the record cannot be written (" + *error + ")";
  reporter_.Note(*recordError_ + "; no new unit is started" +
                 (units_.size() > 1 ? ", the units being updated finish" : ""));
}

void StationRun::HandleInterrupt() {
  const auto note = [this](const std::string& text) { reporter_.Note(text); };
  if (units_.empty()) {
    // Nothing is being written: Ctrl-C ends the run, as does a yes to an earlier question.
    if ((io_.interrupt != nullptr && io_.interrupt->Take() > 0) ||
        stopQuestion_.Poll(note) == StopQuestion::Step::kStop) {
      ending_ = true;
    }
    return;
  }
  std::string running;
  for (const Unit& unit : units_) {
    running += (running.empty() ? "" : ", ") + TerminalText(unit.worker->Device().Label());
  }
  stopQuestion_.SetRunning(running);
  switch (stopQuestion_.Poll(note)) {
    case StopQuestion::Step::kStop:
      stop_.store(true);
      return;
    case StopQuestion::Step::kAsked:
      reporter_.BlockBroken();  // the question was written under the block
      return;
    case StopQuestion::Step::kNone:
      return;
  }
}

bool StationRun::MayStart() const {
  const bool counted =
      options_.count && finished_ + static_cast<int>(units_.size()) >= *options_.count;
  return !stop_.load() && !ending_ && !recordError_ && !counted;
}

bool StationRun::Ended() const {
  if (!units_.empty()) return false;
  return stop_.load() || ending_ || recordError_ ||
         (options_.count && finished_ >= *options_.count);
}

bool StationRun::Running(const std::string& path) const {
  return std::any_of(units_.begin(), units_.end(),
                     [&](const Unit& unit) { return unit.device.path == path; });
}

}  // namespace

int RunStation(const StationOptions& options, CliIo& io, HidPlatform& platform) {
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);
  return StationRun(options, io, platform).Run();
}

}  // namespace brelmox::cli
