// SPDX-License-Identifier: MIT
#pragma once
// The units a run writes at the same time, as `update --all` and `station` run them: each by a
// DeviceWorker on a thread of its own, its line in the run's reporter, and one way to stop them.
// Each turn of the run's loop reports the units that ended, handles Ctrl-C, the stop signals and
// the stop question, and redraws the table unless the question is waiting for its answer.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"
#include "cli/run/device_worker.h"
#include "cli/run/multi_reporter.h"
#include "cli/run/run_stop.h"

namespace brelmox::cli {

class UnitPool {
 public:
  struct Unit {
    std::unique_ptr<DeviceWorker> worker;
    std::size_t row = 0;
    std::optional<int> number;  // the unit's number in a station's run
    ListedDevice device;
  };
  using Ended = std::function<void(const Unit&)>;

  // Everything passed by reference must outlive the pool.
  UnitPool(HidPlatform& platform, NoticeFanOut& notices, MultiReporter& reporter,
           const ImageSource& image, RunStop& stop);
  // Whatever ends the run, the units still being written stop before their links go away.
  ~UnitPool();
  UnitPool(const UnitPool&) = delete;
  UnitPool& operator=(const UnitPool&) = delete;

  // Adds the device's line and starts writing it, with its own trace (may be null); the line
  // names it by `slot` when that is given. When `image` is not null, the unit is written with
  // an image of its own instead of the pool's (it must outlive the pool).
  void Start(const ListedDevice& device, std::optional<int> number, std::unique_ptr<TraceLog> trace,
             const std::string& slot = {}, const ImageSource* image = nullptr);
  // One turn of the run's loop: each unit that ended gets its line's end and is handed to
  // `ended`, then the stop is looked at and the table redrawn.
  void Turn(const Ended& ended);

  bool Empty() const { return units_.empty(); }
  std::size_t Size() const { return units_.size(); }
  bool Running(const std::string& path) const;
  // Whether the run was told to stop while units were being written: they all end "interrupted".
  bool Stopped() const { return stop_.load(); }

 private:
  void Reap(const Ended& ended);
  void LookAtStop();

  HidPlatform& platform_;
  NoticeFanOut& notices_;
  MultiReporter& reporter_;
  const ImageSource& image_;
  RunStop& runStop_;
  std::atomic<bool> stop_{false};
  std::list<Unit> units_;  // after what they use
};

}  // namespace brelmox::cli
