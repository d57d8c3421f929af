// SPDX-License-Identifier: MIT
#include "cli/device_update.h"

#include <algorithm>
#include <utility>

#include "image/device_table.h"
#include "ui/status_texts.h"

namespace brelmox::cli {

namespace {

// The device gets no watchdog after the reset packet; the tool waits this long for its answer
// and then gives up rather than wait for ever.
constexpr std::chrono::seconds kResetAnswerBound{5};

}  // namespace

UpdateEnd StoppedEnd() {
  return {kExitInterrupted, "interrupted",
          "update stopped; the link is closed. The device holds an incomplete image: update it "
          "again before using it"};
}

DeviceUpdate::DeviceUpdate(HidPlatform& platform, ReportObserver* trace)
    : logic_(platform, window_, window_,
             {.sleep = {}, .observer = trace, .transferEvents = &window_, .presenceEvents = &window_}) {}

std::optional<std::string> DeviceUpdate::Open(const std::string& file) {
  logic_.OnInitDialog();
  const Clock::time_point now = Clock::now();
  timers_ = {{{MainDialogLogic::kProgressTimer, MainDialogLogic::kProgressPeriod, now},
              {MainDialogLogic::kWatchdogTimer, MainDialogLogic::kWatchdogPeriod, now},
              {MainDialogLogic::kDeviceTimer, MainDialogLogic::kDevicePeriod, now}}};
  logic_.SelectImageFile(file);
  TakeEvents(nullptr);
  if (!messages_.empty()) return messages_.front();
  return std::nullopt;
}

void DeviceUpdate::Pump(UpdateEvents& events) {
  Clock::time_point deadline = timers_[0].next;
  for (const Timer& timer : timers_) deadline = std::min(deadline, timer.next);
  TakeEvents(&events, deadline);
  for (Timer& timer : timers_) {
    const Clock::time_point now = Clock::now();
    if (now < timer.next) continue;
    logic_.OnTimer(timer.id);
    // A timer that fell behind does not catch up in a burst: a window's timers do not either,
    // and a burst of watchdog ticks would end a healthy update.
    timer.next = now - timer.next >= timer.period ? now + timer.period : timer.next + timer.period;
    deviceTicked_ |= timer.id == MainDialogLogic::kDeviceTimer;
    progressTicked_ |= timer.id == MainDialogLogic::kProgressTimer;
    TakeEvents(&events);
  }
}

bool DeviceUpdate::TakeDeviceTick() {
  return std::exchange(deviceTicked_, false);
}

std::optional<std::string> DeviceUpdate::Start() {
  TakeEvents(nullptr);
  statuses_.clear();
  messages_.clear();
  logic_.OnStartClicked();
  TakeEvents(nullptr);
  if (!messages_.empty()) return messages_.front();
  // The run starts one transfer only: any outcome says that it began.
  if (outcome_ == TransferOutcome::kNone) return std::string();
  following_ = true;
  startedAt_ = Clock::now();
  return std::nullopt;
}

std::optional<UpdateEnd> DeviceUpdate::Follow(UpdateEvents& events) {
  while (!statuses_.empty()) {
    const TransferStatus status = statuses_.front();
    statuses_.pop_front();
    if (status == TransferStatus::kUpdating) {
      if (!announced_) events.Status(std::string(status_text::For(status)));
      announced_ = true;
      continue;
    }
    // All pages are out when either of these comes: show the bar full before the text.
    if (status == TransferStatus::kSucceeded || status == TransferStatus::kResetSent) {
      ShowProgress(events, true);
    }
    events.Status(std::string(status_text::For(status)));
  }
  switch (outcome_) {
    case TransferOutcome::kSucceeded:
      return UpdateEnd{kExitSuccess, std::string(status_text::kUpdated), {}};
    case TransferOutcome::kTimedOut:
      return UpdateEnd{kExitUpdateFailed, std::string(status_text::kTimeOut),
                       "the update failed: " + std::string(status_text::kTimeOut) +
                           " (the device stopped answering; it needs a new update before it "
                           "works)"};
    default:
      break;
  }
  if (resetSent_ && !resetSentAt_) resetSentAt_ = Clock::now();
  if (resetSentAt_ && Clock::now() - *resetSentAt_ > kResetAnswerBound) {
    return UpdateEnd{kExitUpdateFailed, std::string(status_text::kResetDevice),
                     "the device did not answer the reset packet (status \"RESET DEVICE\"); the "
                     "image was sent whole: unplug the device and plug it in again"};
  }
  if (std::exchange(progressTicked_, false)) ShowProgress(events, false);
  return std::nullopt;
}

void DeviceUpdate::TakeEvents(UpdateEvents* events, Clock::time_point deadline) {
  // The transfer's state is read before the events are taken: every status text that came with
  // it is then among them, and is shown before the run acts on it.
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  HandleEvents(window_.TakeEvents(deadline), events);
  outcome_ = snapshot.outcome;
  resetSent_ = snapshot.stage == TransferStage::kResetSent;
}

void DeviceUpdate::HandleEvents(std::vector<WindowEvent> events, UpdateEvents* reporter) {
  for (WindowEvent& event : events) {
    switch (event.kind) {
      case WindowEvent::Kind::kStatus:
        statuses_.push_back(event.status);
        break;
      case WindowEvent::Kind::kDevice:
        // A poll that finds no device says so every time; only a change is told.
        if (event.connected == deviceConnected_) break;
        deviceConnected_ = event.connected;
        if (!following_ || reporter == nullptr) break;
        if (deviceConnected_) {
          reporter->Connected(Device());
        } else {
          reporter->Disconnected();
        }
        break;
      case WindowEvent::Kind::kMessage:
        messages_.push_back(std::move(event.text));
        break;
      case WindowEvent::Kind::kNotice:
        logic_.OnDeviceChange(event.notice);
        break;
    }
  }
}

void DeviceUpdate::ShowProgress(UpdateEvents& events, bool complete) {
  if (progressComplete_) return;
  progressComplete_ = complete;
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  if (!complete && !snapshot.updating) return;
  const std::uint64_t total = snapshot.payloadSize;
  const std::uint64_t done = complete ? total : BytesForPackets(snapshot.packetIndex, total);
  const double seconds = std::chrono::duration<double>(Clock::now() - startedAt_).count();
  events.Progress(ComputeProgress(done, total, seconds));
}

ConnectedDevice DeviceUpdate::Device() const {
  const MainDialogSnapshot snapshot = logic_.Snapshot();
  return {.path = snapshot.devicePath,
          .manufacturer = snapshot.manufacturer,
          .product = snapshot.product,
          .model = DeviceModelName(snapshot.product)};
}

}  // namespace brelmox::cli
