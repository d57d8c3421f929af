// SPDX-License-Identifier: MIT
#include "cli/run/device_update.h"

#include <utility>

#include "image/device_table.h"
#include "session/status_texts.h"

namespace brelmox::cli {

namespace {

// The device gets no watchdog after the reset packet; the tool waits this long for its answer
// and then gives up rather than wait for ever.
constexpr std::chrono::seconds kResetAnswerBound{5};

}  // namespace

UpdateEnd StoppedEnd() {
  return {kExitInterrupted, "interrupted",
          "update stopped; the link is closed. The device holds an incomplete image: update it "
          "again before using it",
          error_code::kInterrupted.text};
}

DeviceUpdate::DeviceUpdate(HidPlatform& platform, ReportObserver* trace)
    : link_(platform, inbox_),
      session_(link_, {&inbox_}, {.observer = trace, .supportLog = nullptr, .timers = this}) {}

std::optional<ImageRefusalFacts> DeviceUpdate::Open(const ImageSource& image) {
  session_.Init();
  if (image.kept != nullptr) {
    session_.SelectImageBytes(image.file, *image.kept);
  } else {
    session_.SelectImageFile(image.file);
  }
  TakeEvents(nullptr);
  // The device is looked for at once, not a period later; what it finds is taken by the next
  // Pump.
  session_.OnTimer(UpdateSession::kDeviceTimer);
  deviceTicked_ = true;
  return refusal_;
}

void DeviceUpdate::Pump(UpdateEvents& events) {
  TakeEvents(&events, wakeAt_);
  if (Clock::now() < wakeAt_) return;
  const unsigned ticked = session_.OnWake();
  deviceTicked_ |= (ticked & (1u << UpdateSession::kDeviceTimer)) != 0;
  progressTicked_ |= (ticked & (1u << UpdateSession::kProgressTimer)) != 0;
  TakeEvents(&events);
}

bool DeviceUpdate::TakeDeviceTick() {
  return std::exchange(deviceTicked_, false);
}

DeviceUpdate::StartOutcome DeviceUpdate::Start() {
  TakeEvents(nullptr);
  statuses_.clear();
  refusal_.reset();
  session_.OnStartClicked();
  TakeEvents(nullptr);
  if (refusal_) return {.began = false, .refusal = refusal_};
  // The run starts one transfer only: any outcome says that it began.
  if (session_.Snapshot().outcome == TransferOutcome::kNone) return {};
  following_ = true;
  startedAt_ = Clock::now();
  return {.began = true, .refusal = std::nullopt};
}

std::optional<UpdateEnd> DeviceUpdate::Follow(UpdateEvents& events) {
  while (!statuses_.empty()) {
    const TransferStatus status = statuses_.front();
    statuses_.pop_front();
    errorAnswered_ |= status == TransferStatus::kErrorAnswer;
    if (status == TransferStatus::kUpdating) {
      if (!announced_) events.Status(status);
      announced_ = true;
      continue;
    }
    // All pages are out when either of these comes: show the bar full before the text.
    if (status == TransferStatus::kSucceeded || status == TransferStatus::kResetSent) {
      ShowProgress(events, true);
    }
    events.Status(status);
  }
  switch (outcome_) {
    case TransferOutcome::kSucceeded:
      return UpdateEnd{kExitSuccess,
                       std::string(status_text::kUpdated),
                       {},
                       StatusCode(TransferStatus::kSucceeded)};
    case TransferOutcome::kTimedOut:
      return UpdateEnd{kExitUpdateFailed, std::string(status_text::kTimeOut),
                       "the update failed: " + std::string(status_text::kTimeOut) + " (" +
                           WhyTimedOut() + "; it needs a new update before it works)",
                       StatusCode(TransferStatus::kTimedOut)};
    default:
      break;
  }
  if (resetSent_ && !resetSentAt_) resetSentAt_ = Clock::now();
  if (resetSentAt_ && Clock::now() - *resetSentAt_ > kResetAnswerBound) {
    return UpdateEnd{kExitUpdateFailed, std::string(status_text::kResetDevice),
                     "the device did not answer the reset packet (status \"RESET DEVICE\"); the "
                     "image was sent whole: unplug the device and plug it in again",
                     "reset-unanswered"};
  }
  if (std::exchange(progressTicked_, false)) ShowProgress(events, false);
  return std::nullopt;
}

void DeviceUpdate::TakeEvents(UpdateEvents* reporter, Clock::time_point deadline) {
  for (SessionEvent& event : inbox_.Take(deadline)) {
    if (const auto* status = std::get_if<TransferStatus>(&event)) {
      statuses_.push_back(*status);
      if (*status == TransferStatus::kResetSent) resetSent_ = true;
    } else if (const auto* outcome = std::get_if<TransferOutcome>(&event)) {
      // After the status that ended it, so that status is shown before the run acts on it.
      outcome_ = *outcome;
    } else if (const auto* device = std::get_if<DevicePresent>(&event)) {
      // A poll that finds no device says so every time; only a change is told.
      if (device->connected == deviceConnected_) continue;
      deviceConnected_ = device->connected;
      if (!following_ || reporter == nullptr) continue;
      if (deviceConnected_) {
        reporter->Connected(Device());
      } else {
        reporter->Disconnected();
      }
    } else if (auto* refusal = std::get_if<ImageRefusalFacts>(&event)) {
      if (!refusal_) refusal_ = std::move(*refusal);
    } else if (const auto* notice = std::get_if<DeviceNotice>(&event)) {
      session_.OnDeviceChange(*notice);
    }
  }
}

std::string DeviceUpdate::WhyTimedOut() const {
  if (!deviceConnected_) return "the device went away in the middle of the update";
  if (errorAnswered_) {
    return "the device answered with an error (" + std::string(status_text::kErrorAnswer) +
           ") and then stopped answering";
  }
  return "the device stopped answering";
}

void DeviceUpdate::ShowProgress(UpdateEvents& events, bool complete) {
  // A device that went away makes no progress: no bar under "Device disconnected.".
  if (progressComplete_ || !deviceConnected_) return;
  progressComplete_ = complete;
  const SessionSnapshot snapshot = session_.Snapshot();
  if (!complete && !snapshot.updating) return;
  const std::uint64_t total = snapshot.payloadSize;
  const std::uint64_t done = complete ? total : BytesForPackets(snapshot.packetIndex, total);
  const double seconds = std::chrono::duration<double>(Clock::now() - startedAt_).count();
  events.Progress(ComputeProgress(done, total, seconds));
}

ConnectedDevice DeviceUpdate::Device() const {
  const SessionSnapshot snapshot = session_.Snapshot();
  return {.path = snapshot.devicePath,
          .manufacturer = snapshot.manufacturer,
          .product = snapshot.product,
          .model = DeviceModelName(snapshot.product)};
}

}  // namespace brelmox::cli
