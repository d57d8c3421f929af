// SPDX-License-Identifier: MIT
#pragma once
// One device's update on a thread of its own, as `update --all` and `station` run them: its own
// link (through a platform that shows only that device), session, watchdog and trace, so a
// device that fails (time-out, unplugged, error answer, refused write) never stops or slows the
// others. Start is pressed once: a device replugged during the update is not started again by
// this worker.

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"
#include "cli/devices/path_filter_platform.h"
#include "cli/files/trace_log.h"
#include "cli/run/device_update.h"
#include "cli/run/multi_reporter.h"

namespace brelmox::cli {

// `--trace FILE` with several devices: FILE with the device's place before its extension
// ("trace.jsonl" -> "trace-1-2.3.jsonl"). Only letters, digits, dots and dashes of the name go
// into the file name.
std::string TracePathFor(const std::string& trace, const ChosenDevice& device);

// Each device's trace, checked before any device is opened (TraceLog); none without `trace`.
std::vector<std::unique_ptr<TraceLog>> TraceLogsFor(const std::optional<std::string>& trace,
                                                    bool force, const std::string& image,
                                                    const std::vector<ListedDevice>& devices);

class DeviceWorker {
 public:
  // Everything passed by reference must outlive the worker; `trace` is the device's own trace
  // (TraceLogsFor), or none.
  DeviceWorker(HidPlatform& platform, NoticeFanOut& notices, const ChosenDevice& device,
               const ImageSource& image, std::unique_ptr<TraceLog> trace, UpdateEvents& events,
               const std::atomic<bool>& stop);
  ~DeviceWorker();
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  void Launch();
  bool Done() const { return done_.load(std::memory_order_acquire); }
  const ChosenDevice& Device() const { return device_; }
  // Once Done(): how it ended, how long it took, and when it began and ended by the wall clock.
  const UpdateEnd& End() const { return end_; }
  double Seconds() const { return seconds_; }
  std::chrono::system_clock::time_point StartedUtc() const { return startedUtc_; }
  std::chrono::system_clock::time_point EndedUtc() const { return endedUtc_; }

 private:
  void Run();
  UpdateEnd Update(DeviceUpdate& update);

  const ChosenDevice device_;
  const ImageSource& image_;
  UpdateEvents& events_;
  const std::atomic<bool>& stop_;
  PathFilterPlatform platform_;
  std::unique_ptr<TraceLog> trace_;  // outlives the session's link workers
  std::chrono::steady_clock::time_point startedAt_{};
  std::chrono::system_clock::time_point startedUtc_{};
  std::chrono::system_clock::time_point endedUtc_{};
  std::atomic<bool> done_{false};
  UpdateEnd end_;
  double seconds_ = 0;
  std::thread thread_;
};

}  // namespace brelmox::cli
