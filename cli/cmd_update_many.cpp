// SPDX-License-Identifier: MIT
// `brelmox update FILE --all`, `--device A --device B ...`, `--wait-for N`: several devices
// updated at the same time. Each device gets its own link, dialog logic and transfer, run by a
// DeviceUpdate on a thread of its own, so a device that fails (time-out, unplugged, error
// answer, refused write) never stops or slows the others. Start is pressed once per device: a
// device unplugged and plugged in again during the run is not started again by itself.

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <sstream>
#include <thread>

#include "cli/access_advice.h"
#include "cli/answer_poller.h"
#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/confirmation.h"
#include "cli/device_listing.h"
#include "cli/device_update.h"
#include "cli/image_check.h"
#include "cli/multi_reporter.h"
#include "cli/notice_fan_out.h"
#include "cli/path_filter_platform.h"
#include "cli/trace_log.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a chosen device may take to open before it counts as gone: ten device polls.
constexpr int kOpenTicks = 10;
// Both waits on the main thread use this step: the pause between two looks at the workers, and the
// slices in which ChooseDevices() sleeps so that Ctrl-C is seen soon.
constexpr std::chrono::milliseconds kLoopPeriod{50};

// A device that reports no product gets an empty text here, so code that prints a row need not
// handle a missing value.
ChosenDevice RowOf(const ListedDevice& device) {
  return {.path = device.path,
          .place = device.place,
          .product = device.product.value_or(""),
          .model = device.modelName};
}

// Whether a name given to --device is this device's path or place.
bool Names(const ListedDevice& device, const std::string& wanted) {
  // A device whose place is unknown has an empty one, and it must not match by that: the emptiness
  // test leaves it reachable by its path alone.
  return device.path == wanted || (!device.place.empty() && device.place == wanted);
}

// `--trace FILE` with several devices: FILE with the device's place before its extension
// ("trace.jsonl" -> "trace-1-2.3.jsonl"). Only letters, digits, dots and dashes of the name go
// into the file name.
std::string TracePathFor(const std::string& trace, const ChosenDevice& device) {
  // A label of 1-2.3 passes unchanged, while /dev/hidraw3 would become _dev_hidraw3: with no slash
  // left in it, the tag cannot move the trace into another directory.
  std::string tag;
  for (const char c : device.Label()) {
    // The ranges are spelled out, so the locale plays no part, and each byte of a non-ASCII
    // character becomes one underscore.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    tag += plain ? c : '_';
  }
  const std::size_t slash = trace.rfind('/');
  const std::size_t dot = trace.rfind('.');
  // A dot counts only inside the last path component and not as its first character. "run.d/trace"
  // (dot 3, slash 5) and "/tmp/.trace" (dot 5, slash 4) have no extension, so the tag goes at
  // their end.
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  if (!hasExtension) return trace + "-" + tag;
  return trace.substr(0, dot) + "-" + tag + trace.substr(dot);
}

// One device's update, on its own thread.
class DeviceWorker {
 public:
  // The device row is copied, but the file name, events and stop flag are kept by reference and
  // must outlive the worker. What building the platform filter or the trace throws reaches
  // UpdateAll(), not the catch in Run(), as no thread exists yet.
  DeviceWorker(HidPlatform& platform, NoticeFanOut& notices, const ChosenDevice& device,
               const std::string& file, const std::optional<std::string>& trace,
               UpdateEvents& events, const std::atomic<bool>& stop)
      : device_(device),
        file_(file),
        events_(events),
        stop_(stop),
        platform_(platform, device.path, &notices),
        trace_(trace ? std::make_unique<TraceLog>(TracePathFor(*trace, device)) : nullptr) {}

  // Destroying a std::thread that is still joinable ends the whole process, so every way out of
  // UpdateAll() passes through this join. It also comes before any member is destroyed, while
  // Run() may still use them.
  ~DeviceWorker() {
    if (thread_.joinable()) thread_.join();
  }

  // The start time is written before the thread exists, which is why Run() can read it without a
  // lock.
  void Launch() {
    startedAt_ = Clock::now();
    thread_ = std::thread([this] { Run(); });
  }
  // This acquire pairs with the release at the end of Run(): once it returns true, End() and
  // Seconds() can be read without a lock. Before that the worker's thread may still be writing
  // them.
  bool Done() const { return done_.load(std::memory_order_acquire); }
  const UpdateEnd& End() const { return end_; }  // once Done()
  double Seconds() const { return seconds_; }    // once Done()

 private:
  // An exception that leaves a thread's function ends the process and with it the other devices'
  // updates. A std::exception is therefore turned into this device's own end, with the status
  // "error".
  void Run() {
    try {
      // Made here: the thread that makes the logic's window is its window thread.
      DeviceUpdate update(platform_, trace_.get());
      end_ = Update(update);
      // The link is closed for good: a device replugged now is not updated again by itself.
      update.Stop();
    } catch (const std::exception& error) {
      end_ = {kExitFailure, "error", error.what()};
    }
    // The DeviceUpdate went out of scope with the try block, so the time runs from Launch() until
    // the logic has been taken down, not just to the last byte written.
    seconds_ = std::chrono::duration<double>(Clock::now() - startedAt_).count();
    // This has to stay the last write of the thread: the main thread reads end_ and seconds_ as
    // soon as it sees the flag.
    done_.store(true, std::memory_order_release);
  }

  // Goes through opening the image, waiting for the device, pressing Start and following the
  // transfer, and returns at the first step that fails. Early returns leave the link open; Run()
  // closes it with Stop() afterwards.
  UpdateEnd Update(DeviceUpdate& update) {
    if (const auto refused = update.Open(file_)) {
      return {kExitImageRefused, "refused", RefusalText(file_, *refused)};
    }
    // Only passes with a device tick count towards the limit. The connection is tested before the
    // count, so a device that opens on the tenth tick still goes on, and one that has not opened
    // by then ends as "not opened".
    for (int ticks = 0;;) {
      if (stop_.load()) return StoppedEnd();
      update.Pump(events_);
      if (!update.TakeDeviceTick()) continue;
      if (update.Snapshot().connected) break;
      if (++ticks >= kOpenTicks) {
        return {kExitNoDevice, "not opened",
                device_.path + " could not be opened (gone, or another program uses it)"};
      }
    }
    events_.Connected(update.Device());
    // TryChoose() judged the fit from the listing. Now that the device is open the logic is asked
    // again, and a mismatch ends here before Start is pressed.
    if (!update.StartEnabled()) {
      return {kExitNoDevice, "does not fit", "the image does not fit " + device_.path};
    }
    // A start that did not begin has two causes: with a refusal the image is at fault and the text
    // says why, without one the device is.
    if (const DeviceUpdate::StartOutcome start = update.Start(); !start.began) {
      if (start.refusal) {
        return {kExitImageRefused, "refused", RefusalText(file_, *start.refusal)};
      }
      return {kExitNoDevice, "did not begin",
              "the update did not begin: the device went away or no longer fits the image"};
    }
    // Follow() is asked before the stop flag, so an update that finishes just as the user stops
    // the run reports its real end instead of a stopped one.
    for (;;) {
      if (const std::optional<UpdateEnd> end = update.Follow(events_)) return *end;
      if (stop_.load()) {
        update.Stop();
        return StoppedEnd();
      }
      update.Pump(events_);
    }
  }

  const ChosenDevice device_;
  // These references point into what ManyRun holds or was given. They stay valid because the
  // workers are local to UpdateAll() and are joined before it returns.
  const std::string& file_;
  UpdateEvents& events_;
  const std::atomic<bool>& stop_;
  PathFilterPlatform platform_;
  std::unique_ptr<TraceLog> trace_;  // outlives the logic's link workers
  Clock::time_point startedAt_{};
  std::atomic<bool> done_{false};
  UpdateEnd end_;
  double seconds_ = 0;
  std::thread thread_;
};

// The main thread chooses, asks, draws and handles Ctrl-C; the workers do the updating. They meet
// in stop_, in each worker's done_ flag and in the events handed out by reporter_. The options, io
// and platform are held by reference and must outlive the run.
class ManyRun {
 public:
  ManyRun(const UpdateOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options),
        io_(io),
        platform_(platform),
        reporter_(io.out, UpdateReporter::FormFor(options.json, io)),
        answers_(io.inFd),
        stopQuestion_(io, answers_) {}

  int Run();

 private:
  std::vector<ListedDevice> ChooseDevices();
  // The devices chosen now; empty while the run has to wait. Throws when it cannot go on.
  std::vector<ListedDevice> TryChoose(bool lastTry);
  void Confirm(const std::vector<ListedDevice>& devices);
  int UpdateAll(const std::vector<ListedDevice>& devices);
  void HandleInterrupt();

  const UpdateOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  MultiReporter reporter_;
  // One reader of the input serves both the confirmation and the stop question. It is declared
  // before stopQuestion_, which is built with a reference to it.
  AnswerPoller answers_;
  StopQuestion stopQuestion_;
  CheckedImage checked_;
  // Set in HandleInterrupt() alone and never cleared; every worker polls it in its loops, so one
  // answer stops them all.
  std::atomic<bool> stop_{false};
  std::vector<std::string> reported_;  // paths already reported as left alone
};

// The check that a question can be answered comes before the file is read and before a wait that
// may have no limit, so a run that could not be confirmed ends at once.
int ManyRun::Run() {
  RequireAnswerableQuestion(options_, io_);
  checked_ = LoadImageOrThrow(options_.file);
  reporter_.Image(options_.file, checked_.image.name, checked_.firmwareText);
  const std::vector<ListedDevice> devices = ChooseDevices();
  Confirm(devices);
  return UpdateAll(devices);
}

// Tries once per device period until TryChoose() returns devices. A last try either returns some
// or throws, so the loop ends there; with a wait but no time limit it goes on until enough devices
// are present or the user interrupts.
std::vector<ListedDevice> ManyRun::ChooseDevices() {
  const bool waits = options_.wait || options_.waitFor;
  const Clock::time_point began = Clock::now();
  bool announced = false;
  for (;;) {
    // Without a wait the first try is also the last, and so it is with a limit of 0 seconds. The
    // limit is tested once per round, so a wait of 5 seconds can run over by about one device
    // period.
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
    // The period is slept in slices of at most 50 ms, so Ctrl-C does not have to wait for the next
    // listing. The last slice is cut to the time that remains.
    const Clock::time_point next = Clock::now() + UpdateSession::kDevicePeriod;
    while (Clock::now() < next) {
      ThrowIfInterruptedBeforeWriting(io_);
      std::this_thread::sleep_for(std::min<Clock::duration>(kLoopPeriod, next - Clock::now()));
    }
  }
}

// Sorts the present devices into those that fit and those left alone, each with its reason. While
// waiting it reports nothing, because a device refused in this round may be fine in the next.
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
  // Names are looked up among all present devices, openable or not. One that is present but lacks
  // permission is thus not missing; it is left alone with its own reason.
  for (const std::string& wanted : options_.devices) {
    if (std::none_of(present.begin(), present.end(),
                     [&](const ListedDevice& device) { return Names(device, wanted); })) {
      missing.push_back(wanted);
    }
  }
  for (const ListedDevice& device : present) {
    if (!named(device)) continue;
    if (device.access == InterfaceAccess::kNoPermission) {
      leftAlone.emplace_back(device, "this user may not open it");
    } else if (device.access != InterfaceAccess::kOpenable) {
      leftAlone.emplace_back(device, "it cannot be opened (is another program using it?)");
    } else if (!ImageFitsDevice(checked_.image, UpperCased(device.product.value_or("")),
                                device.modelCode)) {
      leftAlone.emplace_back(device,
                             "the image (model \"" + checked_.image.name + "\") does not fit it");
    } else {
      fitting.push_back(device);
    }
  }
  // Without --wait-for one fitting device is enough. Given --device A and --device B, both present
  // but only A fitting, nothing is missing and 1 >= 1, so A is updated and B is reported as left
  // alone.
  const std::size_t wanted =
      options_.waitFor ? static_cast<std::size_t>(*options_.waitFor) : std::size_t{1};
  const bool ready = missing.empty() && fitting.size() >= wanted;
  if (!ready && !lastTry) return {};

  for (const auto& [device, reason] : leftAlone) {
    if (std::find(reported_.begin(), reported_.end(), device.path) != reported_.end()) continue;
    reported_.push_back(device.path);
    reporter_.Skipped(RowOf(device), reason);
    // The advice goes to the error stream because the reporter writes to io_.out, where JSON lines
    // must stay whole.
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
    throw CliError(kExitNoDevice, "the image " + options_.file + " fits none of the " +
                                      std::to_string(present.size()) +
                                      " devices present; `brelmox info " + options_.file +
                                      "` lists the devices it fits");
  }
  // Reached only when some devices fit but fewer than asked for, which takes a --wait-for of 2 or
  // more: with 4 wanted and 3 fitting it says "only 3 of the 4".
  throw CliError(kExitNoDevice, "only " + std::to_string(fitting.size()) + " of the " +
                                    std::to_string(wanted) + " devices the image fits appeared");
}

// Nothing is returned, so a "no" can end the run only by an exception from AskConfirmation():
// Run() starts writing after any normal return.
void ManyRun::Confirm(const std::vector<ListedDevice>& devices) {
  if (options_.yes) return;
  std::ostringstream question;
  question << "Write " << options_.file << " (" << checked_.image.name << ") to " << devices.size()
           << (devices.size() == 1 ? " device" : " devices") << "?\n";
  for (const ListedDevice& device : devices) {
    const ChosenDevice row = RowOf(device);
    question << "  " << row.Label() << "  \"" << row.product << "\"  " << device.path << '\n';
  }
  question << "[y/N] ";
  AskConfirmation(question.str(), io_, answers_);
}

// The index i means the same device in devices, rows, workers, reported and the reporter's calls,
// so none of these may be reordered or filtered on its own.
int ManyRun::UpdateAll(const std::vector<ListedDevice>& devices) {
  std::vector<ChosenDevice> rows;
  for (const ListedDevice& device : devices) rows.push_back(RowOf(device));
  reporter_.Begin(rows);
  if (options_.trace) {
    for (const ChosenDevice& row : rows) {
      reporter_.Note("Tracing " + row.Label() + " into " + TracePathFor(*options_.trace, row));
    }
  }
  // Declared before the workers, so it is destroyed after them: their platform filters hold a
  // pointer to it.
  NoticeFanOut notices(platform_);
  std::vector<std::unique_ptr<DeviceWorker>> workers;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    workers.push_back(std::make_unique<DeviceWorker>(platform_, notices, rows[i], options_.file,
                                                     options_.trace, reporter_.For(i), stop_));
  }
  // Launching waits until every worker has been built. If one constructor throws, no device has
  // been touched yet.
  for (auto& worker : workers) worker->Launch();

  std::vector<bool> reported(workers.size(), false);
  // Each end is passed on once, guarded by reported, and the loop leaves when all have ended. An
  // end may be noticed some 50 ms late, but Seconds() was measured on the worker's thread and does
  // not include that.
  for (std::size_t ended = 0; ended < workers.size();) {
    std::this_thread::sleep_for(kLoopPeriod);
    for (std::size_t i = 0; i < workers.size(); ++i) {
      if (reported[i] || !workers[i]->Done()) continue;
      reported[i] = true;
      ++ended;
      reporter_.Ended(i, workers[i]->End(), workers[i]->Seconds());
    }
    reporter_.Redraw();
    if (ended < workers.size()) HandleInterrupt();
  }
  reporter_.Redraw(true);

  std::string failed;
  std::size_t failures = 0;
  for (std::size_t i = 0; i < workers.size(); ++i) {
    const UpdateEnd& end = workers[i]->End();
    if (end.success()) continue;
    ++failures;
    failed += (failed.empty() ? "" : ", ") + rows[i].Label() + " (" + end.status + ")";
  }
  // A stop outranks the results, even if every device finished. Otherwise one failure is enough
  // for kExitUpdateFailed, whatever code that device's own end carries.
  const bool interrupted = stop_.load();
  const int code = interrupted     ? kExitInterrupted
                   : failures == 0 ? kExitSuccess
                                   : kExitUpdateFailed;
  // The summary has to come before the throws below, which leave this function, and it carries the
  // same code as they do.
  reporter_.Summary(code);
  if (interrupted) {
    throw CliError(kExitInterrupted,
                   "update stopped; the links are closed. A device that did not finish holds an "
                   "incomplete image: update it again before using it");
  }
  if (failures > 0) {
    throw CliError(kExitUpdateFailed, std::to_string(failures) + " of " +
                                          std::to_string(workers.size()) +
                                          " devices failed: " + failed);
  }
  return kExitSuccess;
}

// Called once per round while a worker is still running, and the updates go on while the question
// stands unanswered. A stop only sets the flag: UpdateAll() keeps looping until each worker has
// left its own loop and is Done().
void ManyRun::HandleInterrupt() {
  switch (stopQuestion_.Poll([this](const std::string& text) { reporter_.Note(text); })) {
    case StopQuestion::Step::kStop:
      stop_.store(true);
      return;
    case StopQuestion::Step::kAsked:
      reporter_.BlockBroken();  // the question was written under the table
      return;
    case StopQuestion::Step::kNone:
      return;
  }
}

}  // namespace

int RunUpdateMany(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  return ManyRun(options, io, platform).Run();
}

}  // namespace brelmox::cli
