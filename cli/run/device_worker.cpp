// SPDX-License-Identifier: MIT
#include "cli/run/device_worker.h"

#include "cli/devices/device_choice.h"
#include "cli/files/image_check.h"

namespace brelmox::cli {

namespace {

using Clock = std::chrono::steady_clock;

// How long a chosen device may take to open before it counts as gone: ten device polls.
constexpr int kOpenTicks = 10;

}  // namespace

std::string TracePathFor(const std::string& trace, const ChosenDevice& device) {
  std::string tag;
  for (const char c : device.Label()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '.' || c == '-';
    tag += plain ? c : '_';
  }
  const std::size_t slash = trace.rfind('/');
  const std::size_t dot = trace.rfind('.');
  const bool hasExtension =
      dot != std::string::npos && dot > 0 && (slash == std::string::npos || dot > slash + 1);
  if (!hasExtension) return trace + "-" + tag;
  return trace.substr(0, dot) + "-" + tag + trace.substr(dot);
}

std::vector<std::unique_ptr<TraceLog>> TraceLogsFor(const std::optional<std::string>& trace,
                                                    bool force, const std::string& image,
                                                    const std::vector<ListedDevice>& devices) {
  std::vector<std::unique_ptr<TraceLog>> logs;
  for (const ListedDevice& device : devices) {
    logs.push_back(
        trace ? std::make_unique<TraceLog>(TracePathFor(*trace, RowOf(device)), force, image)
              : nullptr);
  }
  return logs;
}

DeviceWorker::DeviceWorker(HidPlatform& platform, NoticeFanOut& notices, const ChosenDevice& device,
                           const ImageSource& image, std::unique_ptr<TraceLog> trace,
                           UpdateEvents& events, const std::atomic<bool>& stop)
    : device_(device),
      image_(image),
      events_(events),
      stop_(stop),
      platform_(platform, device.path, &notices),
      trace_(std::move(trace)) {}

DeviceWorker::~DeviceWorker() {
  if (thread_.joinable()) thread_.join();
}

void DeviceWorker::Launch() {
  startedAt_ = Clock::now();
  startedUtc_ = std::chrono::system_clock::now();
  thread_ = std::thread([this] { Run(); });
}

void DeviceWorker::Run() {
  try {
    // Made here: the thread that makes the session's window is its window thread.
    DeviceUpdate update(platform_, trace_.get());
    end_ = Update(update);
    // The link is closed for good: a device replugged now is not updated again by itself.
    update.Stop();
  } catch (const std::exception& error) {
    end_ = {kExitFailure, "error", error.what(), {}};
  }
  seconds_ = std::chrono::duration<double>(Clock::now() - startedAt_).count();
  endedUtc_ = std::chrono::system_clock::now();
  done_.store(true, std::memory_order_release);
}

UpdateEnd DeviceWorker::Update(DeviceUpdate& update) {
  const std::string& file = image_.file;
  if (const auto refused = update.Open(image_)) {
    return {kExitImageRefused, "refused", RefusalText(file, *refused),
            RefusalErrorCode(refused->reason).text};
  }
  for (int ticks = 0;;) {
    if (stop_.load()) return StoppedEnd();
    update.Pump(events_);
    if (!update.TakeDeviceTick()) continue;
    if (update.Snapshot().connected) break;
    if (++ticks >= kOpenTicks) {
      return {kExitNoDevice,
              "not opened",
              device_.path + " could not be opened (gone, or another program uses it)",
              {}};
    }
  }
  events_.Connected(update.Device());
  if (!update.StartEnabled()) {
    return {kExitNoDevice, "does not fit", "the image does not fit " + device_.path, {}};
  }
  if (const DeviceUpdate::StartOutcome start = update.Start(); !start.began) {
    if (start.refusal) {
      return {kExitImageRefused, "refused", RefusalText(file, *start.refusal),
              RefusalErrorCode(start.refusal->reason).text};
    }
    return {kExitNoDevice,
            "did not begin",
            "the update did not begin: the device went away or no longer fits the image",
            {}};
  }
  for (;;) {
    if (const std::optional<UpdateEnd> end = update.Follow(events_)) return *end;
    if (stop_.load()) {
      update.Stop();
      return StoppedEnd();
    }
    update.Pump(events_);
  }
}

}  // namespace brelmox::cli
