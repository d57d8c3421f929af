// `brelmox update FILE`: the update the dialog performs, through the same logic, watchdog,
// reconnect and texts. The tool stands in for the window: it runs the three timers, forwards
// device notices, presses Start once the device is there and the image fits it, and follows
// the status line until it says how the update ended.

#include <algorithm>
#include <array>
#include <deque>
#include <memory>
#include <ostream>
#include <sstream>

#include "cli/answer_poller.h"
#include "cli/cli_error.h"
#include "cli/cli_window.h"
#include "cli/commands.h"
#include "cli/device_listing.h"
#include "cli/hex_text.h"
#include "cli/image_check.h"
#include "cli/trace_log.h"
#include "cli/access_advice.h"
#include "cli/update_reporter.h"
#include "image/device_table.h"
#include "ui/main_dialog_logic.h"
#include "ui/status_texts.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

// The device gets no watchdog after the reset packet; the tool waits this long for its answer
// and then gives up rather than wait for ever.
constexpr std::chrono::seconds kResetAnswerBound{5};

bool IsYes(std::string answer) {
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes";
}

UpdateReporter::Form FormFor(const UpdateOptions& options, const CliIo& io) {
  if (options.json) return UpdateReporter::Form::kJson;
  return io.outIsTerminal ? UpdateReporter::Form::kTerminal : UpdateReporter::Form::kPlain;
}

class UpdateRun {
 public:
  UpdateRun(const UpdateOptions& options, CliIo& io, HidPlatform& platform)
      : options_(options),
        io_(io),
        platform_(platform),
        reporter_(io.out, FormFor(options, io)),
        answers_(io.inFd),
        trace_(options.trace ? std::make_unique<TraceLog>(*options.trace) : nullptr),
        logic_(platform, window_, window_, {.sleep = {}, .observer = trace_.get()}) {}

  int Run();

 private:
  struct Timer {
    int id;
    Clock::duration period;
    Clock::time_point next;
  };

  void WaitForDevice();
  void Confirm();
  void Start();
  int FollowUpdate();

  // Takes the window's events (waiting at most until the next timer is due), runs the timers
  // that are due, and looks at Ctrl-C.
  void Pump();
  // Takes the window's events as below, noting the transfer's state from just before.
  void TakeEvents(Clock::time_point deadline = {});
  void HandleEvents(std::vector<WindowEvent> events);
  void HandleInterrupt();
  [[noreturn]] void StopUpdate();
  [[noreturn]] void Fail(ExitCode code, const std::string& status, const std::string& message);

  void ReportConnected(const MainDialogSnapshot& snapshot);
  void ShowProgress(bool complete);
  void CheckUnopenableDevices();
  std::string DeviceName(const MainDialogSnapshot& snapshot) const;

  const UpdateOptions& options_;
  CliIo& io_;
  HidPlatform& platform_;
  CliWindow window_;
  UpdateReporter reporter_;
  AnswerPoller answers_;
  // Declared before the logic, so that it outlives the link workers that call it.
  std::unique_ptr<TraceLog> trace_;
  MainDialogLogic logic_;

  std::array<Timer, 3> timers_{};
  bool deviceTicked_ = false;
  bool progressTicked_ = false;
  bool startEnabled_ = false;
  std::string deviceText_;
  std::deque<std::string> statuses_;
  std::vector<std::string> messages_;

  TransferOutcome outcome_ = TransferOutcome::kNone;  // as of the last events taken
  bool resetSent_ = false;                            // likewise: the reset packet is out
  bool following_ = false;
  bool progressComplete_ = false;
  bool asking_ = false;
  std::string imageName_;
  Clock::time_point startedAt_{};
};

int UpdateRun::Run() {
  if (!options_.yes && !io_.inIsTerminal) {
    throw CliError(kExitUsage, "no terminal to ask for confirmation; add --yes to write " +
                                   options_.file + " without asking");
  }
  const CheckedImage checked = LoadImageOrThrow(options_.file);
  imageName_ = checked.image.name;
  reporter_.Image(options_.file, imageName_, checked.firmwareText);

  logic_.OnInitDialog();
  const Clock::time_point now = Clock::now();
  timers_ = {{{MainDialogLogic::kProgressTimer, MainDialogLogic::kProgressPeriod, now},
              {MainDialogLogic::kWatchdogTimer, MainDialogLogic::kWatchdogPeriod, now},
              {MainDialogLogic::kDeviceTimer, MainDialogLogic::kDevicePeriod, now}}};
  logic_.SelectImageFile(options_.file);
  HandleEvents(window_.TakeEvents());
  if (!messages_.empty())
    throw CliError(kExitImageRefused, RefusalText(options_.file, messages_[0]));

  WaitForDevice();
  Confirm();
  Start();
  return FollowUpdate();
}

void UpdateRun::WaitForDevice() {
  const Clock::time_point began = Clock::now();
  bool announced = false;
  for (;;) {
    Pump();
    if (!deviceTicked_) continue;
    deviceTicked_ = false;
    const MainDialogSnapshot snapshot = logic_.Snapshot();
    if (snapshot.connected) {
      ReportConnected(snapshot);
      if (startEnabled_) return;
      const ModelCode deviceCode = ModelCodeForDevice(snapshot.product, snapshot.manufacturer);
      throw CliError(kExitNoDevice, options_.file + " (model \"" + imageName_ + "\", code " +
                                        Hex(snapshot.imageModelCode, 4) + ") does not fit " +
                                        DeviceName(snapshot) + " (model code " +
                                        Hex(deviceCode, 4) + "); `brelmox info " + options_.file +
                                        "` lists the devices it fits");
    }
    CheckUnopenableDevices();
    const std::string where = options_.device ? " at " + *options_.device : "";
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
  // With one --device, platform_ is the PathFilterPlatform made in RunUpdate, not the one the tool
  // was given.
  for (const ListedDevice& device : ListUpdaterDevices(platform_)) {
    if (device.access == InterfaceAccess::kNoPermission) {
      throw CliError(kExitNoDevice, "found " + device.product.value_or("a device") + " at " +
                                        device.path + ", but this user may not open it\n" +
                                        PermissionAdvice(device.path));
    }
    // With --wait this case is let through, since another program may yet release the device;
    // missing permission ends the run either way.
    if (device.access == InterfaceAccess::kOtherError && !options_.wait) {
      throw CliError(kExitNoDevice, "found " + device.product.value_or("a device") + " at " +
                                        device.path +
                                        ", but it cannot be opened (is another program using it?)");
    }
  }
}

void UpdateRun::Confirm() {
  if (options_.yes) return;
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  io_.err << "Write " << options_.file << " (" << imageName_ << ") to " << DeviceName(snapshot)
          << "? [y/N] " << std::flush;
  std::optional<std::string> answer;
  while (!(answer = answers_.Poll(std::chrono::milliseconds(50)))) {
    if (io_.interrupt != nullptr && io_.interrupt->Take() > 0) {
      throw CliError(kExitInterrupted, "interrupted; nothing was written");
    }
  }
  if (!IsYes(*answer)) throw CliError(kExitFailure, "not confirmed; nothing was written");
}

void UpdateRun::Start() {
  HandleEvents(window_.TakeEvents());
  statuses_.clear();
  logic_.OnStartClicked();
  TakeEvents();
  if (!messages_.empty())
    throw CliError(kExitImageRefused, RefusalText(options_.file, messages_[0]));
  // The run starts one transfer only: any outcome says that it began.
  if (outcome_ == TransferOutcome::kNone) {
    throw CliError(kExitNoDevice,
                   "the update did not begin: the device went away or no longer fits the image");
  }
  following_ = true;
  startedAt_ = Clock::now();
}

int UpdateRun::FollowUpdate() {
  bool announced = false;
  std::optional<Clock::time_point> resetSentAt;
  for (;;) {
    while (!statuses_.empty()) {
      const std::string status = std::move(statuses_.front());
      statuses_.pop_front();
      if (status.starts_with(status_text::kUpdating)) {
        if (!announced) reporter_.Status(std::string(status_text::kUpdating));
        announced = true;
        continue;
      }
      // All pages are out when either of these comes: show the bar full before the text.
      if (status == status_text::kUpdated || status == status_text::kResetDevice) {
        ShowProgress(true);
      }
      reporter_.Status(status);
    }
    switch (outcome_) {
      case TransferOutcome::kSucceeded:
        reporter_.Finished(true, std::string(status_text::kUpdated), kExitSuccess);
        return kExitSuccess;
      case TransferOutcome::kTimedOut:
        Fail(kExitUpdateFailed, std::string(status_text::kTimeOut),
             "the update failed: " + std::string(status_text::kTimeOut) +
                 " (the device stopped answering; it needs a new update before it works)");
      default:
        break;
    }
    if (resetSent_ && !resetSentAt) resetSentAt = Clock::now();
    if (resetSentAt && Clock::now() - *resetSentAt > kResetAnswerBound) {
      Fail(kExitUpdateFailed, std::string(status_text::kResetDevice),
           "the device did not answer the reset packet (status \"RESET DEVICE\"); the image was "
           "sent whole: unplug the device and plug it in again");
    }
    if (progressTicked_) {
      progressTicked_ = false;
      ShowProgress(false);
    }
    Pump();
  }
}

void UpdateRun::Pump() {
  Clock::time_point deadline = timers_[0].next;
  for (const Timer& timer : timers_) deadline = std::min(deadline, timer.next);
  TakeEvents(deadline);
  for (Timer& timer : timers_) {
    const Clock::time_point now = Clock::now();
    if (now < timer.next) continue;
    logic_.OnTimer(timer.id);
    // A timer that fell behind does not catch up in a burst: a window's timers do not either,
    // and a burst of watchdog ticks would end a healthy update.
    timer.next = now - timer.next >= timer.period ? now + timer.period : timer.next + timer.period;
    deviceTicked_ |= timer.id == MainDialogLogic::kDeviceTimer;
    progressTicked_ |= timer.id == MainDialogLogic::kProgressTimer;
    TakeEvents();
  }
  HandleInterrupt();
}

void UpdateRun::TakeEvents(Clock::time_point deadline) {
  // The transfer's state is read before the events are taken: every status text that came with
  // it is then among them, and is shown before the run acts on it.
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  HandleEvents(window_.TakeEvents(deadline));
  outcome_ = snapshot.outcome;
  resetSent_ = snapshot.stage == TransferStage::kResetSent;
}

void UpdateRun::HandleEvents(std::vector<WindowEvent> events) {
  for (WindowEvent& event : events) {
    switch (event.kind) {
      case WindowEvent::Kind::kText:
        if (event.controlId == control::kStatusLine) {
          statuses_.push_back(std::move(event.text));
        } else if (event.controlId == control::kDeviceText && event.text != deviceText_) {
          deviceText_ = std::move(event.text);
          if (!following_) break;
          if (deviceText_ == status_text::kDisconnect) {
            reporter_.Disconnected();
          } else {
            ReportConnected(logic_.Snapshot());
          }
        }
        break;
      case WindowEvent::Kind::kEnable:
        if (event.controlId == control::kStart) startEnabled_ = event.enabled;
        break;
      case WindowEvent::Kind::kMessage:
        messages_.push_back(std::move(event.text));
        break;
      case WindowEvent::Kind::kNotice:
        logic_.OnDeviceChange(event.notice);
        break;
      case WindowEvent::Kind::kProgress:
        break;
    }
  }
}

void UpdateRun::HandleInterrupt() {
  if (asking_) {
    if (const std::optional<std::string> answer = answers_.Poll()) {
      asking_ = false;
      if (IsYes(*answer)) StopUpdate();
      reporter_.Note("Going on with the update.");
    }
  }
  if (io_.interrupt == nullptr || io_.interrupt->Take() == 0) return;
  if (!following_) throw CliError(kExitInterrupted, "interrupted; nothing was written");
  // Without a terminal nobody can answer; a second Ctrl-C answers yes.
  if (!io_.inIsTerminal || asking_) StopUpdate();
  asking_ = true;
  io_.err << "\nStopping now leaves the device with an incomplete image: it will need a new "
             "update before it works.\nStop the update? [y/N] (Ctrl-C again stops) "
          << std::flush;
}

void UpdateRun::StopUpdate() {
  logic_.EndDialog();
  Fail(kExitInterrupted, "interrupted",
       "update stopped; the link is closed. The device holds an incomplete image: update it "
       "again before using it");
}

void UpdateRun::Fail(ExitCode code, const std::string& status, const std::string& message) {
  reporter_.Finished(false, status, code);
  throw CliError(code, message);
}

void UpdateRun::ReportConnected(const MainDialogSnapshot& snapshot) {
  reporter_.Connected({.path = snapshot.devicePath,
                       .manufacturer = snapshot.manufacturer,
                       .product = snapshot.product,
                       .model = DeviceModelName(snapshot.product)});
}

void UpdateRun::ShowProgress(bool complete) {
  if (progressComplete_) return;
  progressComplete_ = complete;
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  if (!complete && !snapshot.updating) return;
  const std::uint64_t total = snapshot.payloadSize;
  const std::uint64_t done = complete ? total : BytesForPackets(snapshot.packetIndex, total);
  const double seconds = std::chrono::duration<double>(Clock::now() - startedAt_).count();
  reporter_.Progress(ComputeProgress(done, total, seconds));
}

std::string UpdateRun::DeviceName(const MainDialogSnapshot& snapshot) const {
  return "\"" + snapshot.product + "\" at " + snapshot.devicePath;
}

}  // namespace

int RunUpdate(const UpdateOptions& options, CliIo& io, HidPlatform& platform) {
  std::optional<ScopedInterruptHandler> handler;
  if (io.interrupt != nullptr) handler.emplace(*io.interrupt);
  UpdateRun run(options, io, platform);
  return run.Run();
}

}  // namespace brelmox::cli
