// SPDX-License-Identifier: MIT
// `brelmox station IMAGE`: a repair shop's or a production line's run. The image is read and
// checked once and its bytes kept; then every unit that it fits is updated as soon as it is
// plugged in, several at once, each by a DeviceWorker of its own in the run's UnitPool. A unit is
// updated once per plug-in: whatever the outcome, it is not started again until it has left the bus
// and come back. `--record FILE` appends one line per finished unit. What is decided of each unit
// before it starts (its scanned label, whether the record says it was updated, its slot's name)
// is the UnitGate's.

#include <map>
#include <memory>
#include <ostream>

#include "cli/commands/commands.h"
#include "cli/devices/access_advice.h"
#include "cli/devices/device_choice.h"
#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"
#include "cli/files/image_check.h"
#include "cli/record/record_file.h"
#include "cli/record/record_reader.h"
#include "cli/record/sha256.h"
#include "cli/record/station_record.h"
#include "cli/record/unit_gate.h"
#include "cli/run/arrival_watch.h"
#include "cli/run/multi_reporter.h"
#include "cli/run/run_stop.h"
#include "cli/run/unit_pool.h"
#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

constexpr std::chrono::milliseconds kLoopPeriod{50};
// The system may give this user the rights to a device a moment after it appears: a device
// that cannot be opened is left alone only once it has stayed so for this many looks at it.
constexpr int kAccessPolls = 10;

class StationRun {
 public:
  StationRun(const StationOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options),
        io_(io),
        platform_(platform),
        reporter_(io, options.json, MultiReporter::Layout::kStation),
        stop_(io),
        notices_(platform),
        watch_(platform, notices_) {}

  int Run();

 private:
  // A path taken in this plug-in: its unit updated, being updated, or left alone.
  struct Seen {
    bool leftDuringUpdate = false;  // it went while its unit was being updated
    bool cameBack = false;          // and a device came back under it before that unit ended
  };

  void Confirm();
  void Poll();
  void Arrived(const ListedDevice& device);
  // A unit that is about to be started: the gate says whether it is, and under which label.
  void Offer(const ListedDevice& device);
  void TakeLabels();
  void Ended(const UnitPool::Unit& unit);
  void Record(const UnitPool::Unit& unit);
  bool MayStart() const;
  bool Over() const;

  const StationOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  MultiReporter reporter_;
  RunStop stop_;
  KeptImage kept_;
  ImageSource image_;
  RecordedImage recorded_;
  std::optional<RecordFile> record_;
  std::string runId_;
  bool ending_ = false;  // Ctrl-C while none was being updated, or the output is gone
  std::optional<std::string> recordError_;
  std::vector<std::string> unrecorded_;  // units whose line could not be written
  std::map<std::string, Seen> seen_;
  std::map<std::string, int> unopenable_;  // looks since the path was first unopenable
  std::optional<UnitGate> gate_;
  std::map<std::string, std::optional<std::string>> labels_;  // of the units being updated
  int started_ = 0;
  int finished_ = 0;
  NoticeFanOut notices_;
  ArrivalWatch watch_;            // after notices_, which it hears through
  std::optional<UnitPool> pool_;  // after everything its units use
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
  gate_.emplace(
      UnitGate::Rules{.scan = options_.scan, .once = options_.once, .places = options_.places},
      options_.once ? ReadRecord(*options_.record, true) : std::vector<nlohmann::json>{});
  Confirm();
  if (options_.record) {
    reporter_.Note("Recording every unit in " + TerminalText(*options_.record));
  }
  runId_ = NewRunId();
  reporter_.RunStart(runId_, options_.operatorName, options_.lot);
  if (options_.scan) {
    reporter_.Note("Scan each unit's label before plugging it in; a unit with no label waits");
  }
  reporter_.Note("Waiting for units that the image fits; " +
                 (options_.count ? "the run ends after " + std::to_string(*options_.count) +
                                       (*options_.count == 1 ? " unit" : " units")
                                 : std::string("Ctrl-C ends the run")));

  pool_.emplace(platform_, notices_, reporter_, image_, stop_);
  const auto note = [this](const std::string& text) { reporter_.Note(text); };
  for (;;) {
    pool_->Turn([this](const UnitPool::Unit& unit) { Ended(unit); });
    if (gate_->Scanning()) TakeLabels();
    // Nothing is being written: Ctrl-C, a stop signal, or an output nobody reads ends the run.
    if (pool_->Empty() && (stop_.EndsIdle(note) || stop_.OutputGone())) ending_ = true;
    if (Over()) break;
    Poll();
    watch_.Wait(kLoopPeriod);
  }
  reporter_.Redraw(true);

  if (recordError_) {
    reporter_.Summary(kExitFailure);
    std::string names;
    for (const std::string& unit : unrecorded_) names += (names.empty() ? "" : ", ") + unit;
    throw CliError(kExitFailure, *recordError_ + "; not in the record: " + names);
  }
  return EndOfRun(reporter_, pool_->Stopped());
}

void StationRun::Confirm() {
  if (options_.yes) return;
  stop_.Confirm("Update every unit that this image fits with " + TerminalText(options_.file) +
                "? [y/N] ");
}

void StationRun::Poll() {
  const ArrivalWatch::Changes changes = watch_.Take();
  // A path that left is free for its next plug-in; while its unit is still being updated, once
  // that unit has ended.
  for (const std::string& path : changes.removed) {
    unopenable_.erase(path);
    const auto seen = seen_.find(path);
    if (seen == seen_.end()) continue;
    if (pool_->Running(path)) {
      seen->second = {.leftDuringUpdate = true, .cameBack = false};
    } else {
      gate_->Left(path);
      seen_.erase(seen);
    }
  }
  for (const ListedDevice& device : changes.arrived) Arrived(device);
}

void StationRun::Arrived(const ListedDevice& device) {
  if (const auto seen = seen_.find(device.path); seen != seen_.end()) {
    seen->second.cameBack = true;  // read again once the unit that left has ended
    return;
  }
  const std::optional<std::string> reason = WhyLeftAlone(device, kept_.checked.image);
  if (reason && device.access != InterfaceAccess::kOpenable &&
      ++unopenable_[device.path] < kAccessPolls) {
    watch_.LookAgain(device.path);
    return;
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
    Offer(device);
  }
}

void StationRun::Offer(const ListedDevice& device) {
  const UnitGate::Admission admission = gate_->Admit(device);
  ChosenDevice row = RowOf(device);
  row.slot = gate_->SlotOf(device.place).value_or("");
  switch (admission.kind) {
    case UnitGate::Admission::Kind::kLeftAlone:
      reporter_.Skipped(row, admission.reason);
      return;
    case UnitGate::Admission::Kind::kNoLabel:
      reporter_.Note(TerminalText(row.Label()) + ": " + admission.reason +
                     "; it waits for its label");
      return;
    case UnitGate::Admission::Kind::kStart:
      break;
  }
  const int number = ++started_;
  labels_[device.path] = admission.label;
  pool_->Start(device, number, nullptr, row.slot);
  if (!admission.label) return;
  const std::string where =
      row.slot.empty() || row.place.empty() ? row.Label() : row.slot + " (" + row.place + ")";
  reporter_.Note("Label " + TerminalText(*admission.label) + ": unit " + std::to_string(number) +
                 " at " + TerminalText(where) + "; scan the next unit's label");
}

void StationRun::TakeLabels() {
  // An empty line, or the end of the input: nothing more has been typed for now.
  for (std::optional<std::string> line; (line = stop_.TypedLine()) && !line->empty();) {
    if (io_.inIsTerminal) reporter_.LineEchoed();
    if (const std::optional<std::string> said = gate_->Scanned(*line)) reporter_.Note(*said);
  }
  while (MayStart()) {
    const std::optional<ListedDevice> device = gate_->Ready();
    if (!device) return;
    Offer(*device);
  }
}

void StationRun::Ended(const UnitPool::Unit& unit) {
  ++finished_;
  Record(unit);
  const auto label = labels_.find(unit.device.path);
  gate_->Ended(unit.device, label->second, unit.worker->End().success(),
               UtcText(unit.worker->EndedUtc()));
  labels_.erase(label);
  const auto seen = seen_.find(unit.device.path);
  if (seen == seen_.end() || !seen->second.leftDuringUpdate) return;
  if (seen->second.cameBack) watch_.LookAgain(seen->first);
  seen_.erase(seen);
}

void StationRun::Record(const UnitPool::Unit& unit) {
  if (!record_) return;
  const DeviceWorker& worker = *unit.worker;
  const std::optional<std::string> error =
      record_->Append(RecordLine({.run = runId_,
                                  .unit = unit.number.value_or(0),
                                  .start = worker.StartedUtc(),
                                  .end = worker.EndedUtc(),
                                  .seconds = worker.Seconds(),
                                  .operatorName = options_.operatorName,
                                  .lot = options_.lot,
                                  .label = labels_.at(unit.device.path),
                                  .slot = gate_->SlotOf(unit.device.place),
                                  .path = unit.device.path,
                                  .place = unit.device.place,
                                  .manufacturer = unit.device.manufacturer,
                                  .product = unit.device.product,
                                  .serial = unit.device.serial,
                                  .model = unit.device.modelName,
                                  .outcome = worker.End()},
                                 recorded_));
  if (!error) return;
  unrecorded_.push_back(worker.Device().Label() + " (unit " +
                        std::to_string(unit.number.value_or(0)) + ")");
  if (recordError_) return;
  recordError_ = TerminalText(record_->Path()) + ": the record cannot be written (" + *error + ")";
  reporter_.Note(*recordError_ + "; no new unit is started" +
                 (pool_->Size() > 1 ? ", the units being updated finish" : ""));
}

bool StationRun::MayStart() const {
  const bool counted =
      options_.count && finished_ + static_cast<int>(pool_->Size()) >= *options_.count;
  // A reader of the output that went away stops no unit being written, but no new one starts.
  return !pool_->Stopped() && !ending_ && !recordError_ && !counted && !stop_.OutputGone();
}

bool StationRun::Over() const {
  if (!pool_->Empty()) return false;
  return pool_->Stopped() || ending_ || recordError_ ||
         (options_.count && finished_ >= *options_.count);
}

}  // namespace

int RunStation(const StationOptions& options, CliIo& io, HidPlatform& platform) {
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);
  return StationRun(options, io, platform).Run();
}

}  // namespace brelmox::cli
