// SPDX-License-Identifier: MIT
#include "cli/run/unit_pool.h"

#include <algorithm>

#include "cli/devices/device_choice.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

// Keeps the list of devices being written and carries each from Start, which adds its row and
// launches its worker, to Reap, which reports the end and drops it. Turn drives this from the
// run's loop. The workers share one flag, stop_, which is set on a stop or on destruction and
// never cleared.
UnitPool::UnitPool(HidPlatform& platform, NoticeFanOut& notices, MultiReporter& reporter,
                   const ImageSource& image, RunStop& stop)
    : platform_(platform), notices_(notices), reporter_(reporter), image_(image), runStop_(stop) {}

UnitPool::~UnitPool() {
  // Set before the list is cleared, so that workers can see the stop before they are destroyed.
  stop_.store(true);
  units_.clear();
}

void UnitPool::Start(const ListedDevice& device, std::optional<int> number,
                     std::unique_ptr<TraceLog> trace, const std::string& slot,
                     const ImageSource* image) {
  ChosenDevice row = RowOf(device);
  row.slot = slot;
  Unit unit{
      .worker = nullptr, .row = reporter_.Add(row, number), .number = number, .device = device};
  // The row must exist by now, because the worker reports through the sink at its index.
  unit.worker = std::make_unique<DeviceWorker>(platform_, notices_, row, image ? *image : image_,
                                               std::move(trace), reporter_.For(unit.row), stop_);
  unit.worker->Launch();
  units_.push_back(std::move(unit));
}

void UnitPool::Turn(const Ended& ended) {
  Reap(ended);
  if (!units_.empty()) LookAtStop();
  // Follows LookAtStop, so a question asked in this turn already holds back the redraw below.
  reporter_.Pause(runStop_.Asking());
  reporter_.Redraw();
}

void UnitPool::Reap(const Ended& ended) {
  for (auto it = units_.begin(); it != units_.end();) {
    if (!it->worker->Done()) {
      ++it;
      continue;
    }
    reporter_.Ended(it->row, it->worker->End(), it->worker->Seconds());
    // The unit is erased right after this call, so `ended` must not keep the reference.
    ended(*it);
    it = units_.erase(it);
  }
}

void UnitPool::LookAtStop() {
  std::string running;
  for (const Unit& unit : units_) {
    running += (running.empty() ? "" : ", ") + TerminalText(unit.worker->Device().Label());
  }
  runStop_.SetRunning(running);
  switch (runStop_.Poll([this](const std::string& text) { reporter_.Note(text); })) {
    case RunStop::Step::kStop:
      // The units stay listed until a later Reap finds them done.
      stop_.store(true);
      return;
    case RunStop::Step::kAsked:
      reporter_.BlockBroken();  // the question was written under the table
      return;
    case RunStop::Step::kNone:
      return;
  }
}

bool UnitPool::Running(const std::string& path) const {
  return std::any_of(units_.begin(), units_.end(),
                     [&](const Unit& unit) { return unit.device.path == path; });
}

}  // namespace brelmox::cli
