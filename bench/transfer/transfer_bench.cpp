// SPDX-License-Identifier: MIT
// Whole updates of the largest image the transfer carries (1724 pages), through the update
// session, the threaded link and the simulated bus, with the session's timers woken as a front end
// wakes them.
//
//  Instant: a device that answers at once. Reports packets per second and the page-turn
//    latency: from the device taking a page's last packet (it answers it at once) to the next
//    report reaching the platform, median and 99th percentile. The span includes the device
//    model's own check of that packet, so it slightly overstates the host's share.
//  FullSpeed: a device behind a USB full-speed link, one report per 1 ms frame each way. Reports
//    the whole update time over the frame-limited ideal (2 frames for the header and its
//    answer, 20 per page, 2 for the reset and its answer), by the wall clock and by the device's
//    frame clock.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <vector>

#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/threaded_link.h"
#include "protocol/packets.h"
#include "rig/image_files.h"
#include "rig/notice_queue.h"
#include "rig/session_recorder.h"
#include "session/update_session.h"

namespace brelmox {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kLargestPayload = std::uint32_t{kMaxTransferPages} * kPageSize;

// Sits between the bus and the update device and times each page turn.
class PageTurnProbe final : public SimDeviceBehaviour {
 public:
  explicit PageTurnProbe(std::shared_ptr<SimUpdateDevice> device) : device_(std::move(device)) {}

  SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId id,
                             std::span<const std::uint8_t> report) override {
    const Clock::time_point now = Clock::now();
    const bool answered =
        report.size() == kReportSize &&
        (report[1] == kHeaderCommand ||
         (report[1] == kDataCommand && (report[3] | report[4] << 8) % kPacketsPerPage == 18));
    {
      std::lock_guard lock(mutex_);
      if (awaitingNext_) latencies_.push_back(now - answeredAt_);
      awaitingNext_ = answered;
      if (answered) answeredAt_ = now;
    }
    return device_->OnOutputReport(bus, id, report);
  }

  std::vector<Clock::duration> Latencies() {
    std::lock_guard lock(mutex_);
    return latencies_;
  }

 private:
  std::shared_ptr<SimUpdateDevice> device_;
  std::mutex mutex_;
  bool awaitingNext_ = false;
  Clock::time_point answeredAt_;
  std::vector<Clock::duration> latencies_;
};

struct UpdateRun {
  Clock::duration elapsed{};
  std::int64_t frames = 0;  // on the full-speed device's frame clock
  std::vector<Clock::duration> pageTurns;
  bool succeeded = false;
};

// The session's timer port as the bench's window thread keeps it: the time of the next wake-up.
struct WakeTime final : TimerPort {
  void WakeAfter(std::chrono::milliseconds delay) override { at = Clock::now() + delay; }
  void Sleep() override { at = Clock::time_point::max(); }
  Clock::time_point at = Clock::time_point::max();
};

// One whole update; the calling thread plays the window thread and wakes the session when it
// asks.
UpdateRun RunUpdate(const test::TempImage& image, SimUpdateDevice::Timing timing) {
  SimBus bus;
  test::NoticeQueue notices;
  test::SessionRecorder events;
  auto device = std::make_shared<SimUpdateDevice>(timing);
  auto probe = std::make_shared<PageTurnProbe>(device);
  bus.Plug(SimDeviceInfo{}, probe);
  ThreadedLink link(bus, notices);
  WakeTime wake;
  UpdateSession session(link, {&events}, {.timers = &wake});
  session.Init();
  session.OnTimer(UpdateSession::kDeviceTimer);
  session.SelectImageFile(image.path);
  session.OnTimer(UpdateSession::kDeviceTimer);

  const Clock::time_point start = Clock::now();
  session.OnStartClicked();
  UpdateRun run;
  for (;;) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(wake.at - Clock::now());
    if (events.WaitForStatus(TransferStatus::kSucceeded,
                             std::max(wait, std::chrono::milliseconds(0)))) {
      run.succeeded = true;
      break;
    }
    if (events.LastStatus() == TransferStatus::kTimedOut) break;
    if (Clock::now() >= wake.at) session.OnWake();
  }
  run.elapsed = Clock::now() - start;
  run.pageTurns = probe->Latencies();
  run.frames = device->FramesUsed();
  session.End();
  device->Stop();
  return run;
}

double Percentile(std::vector<Clock::duration> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return std::chrono::duration<double, std::micro>(values[index]).count();
}

void BM_UpdateInstantDevice(benchmark::State& state) {
  const test::TempImage image({"KV874C", kLargestPayload});
  std::vector<Clock::duration> turns;
  double packets = 0;
  double seconds = 0;
  for (auto _ : state) {
    UpdateRun run = RunUpdate(image, SimUpdateDevice::Timing::kInstant);
    if (!run.succeeded) state.SkipWithError("the update did not succeed");
    state.SetIterationTime(std::chrono::duration<double>(run.elapsed).count());
    packets += kMaxTransferPackets + 2;  // data packets, header and reset
    seconds += std::chrono::duration<double>(run.elapsed).count();
    turns.insert(turns.end(), run.pageTurns.begin(), run.pageTurns.end());
  }
  state.counters["packets_per_s"] = packets / seconds;
  state.counters["page_turn_p50_us"] = Percentile(turns, 0.50);
  state.counters["page_turn_p99_us"] = Percentile(turns, 0.99);
  state.counters["page_turns"] = static_cast<double>(turns.size());
}
BENCHMARK(BM_UpdateInstantDevice)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UpdateFullSpeedLink(benchmark::State& state) {
  const test::TempImage image({"KV874C", kLargestPayload});
  const double idealMs = 2 + 20.0 * kMaxTransferPages + 2;
  double ratio = 0;
  double frameRatio = 0;
  for (auto _ : state) {
    UpdateRun run = RunUpdate(image, SimUpdateDevice::Timing::kFullSpeed);
    if (!run.succeeded) state.SkipWithError("the update did not succeed");
    state.SetIterationTime(std::chrono::duration<double>(run.elapsed).count());
    ratio = std::chrono::duration<double, std::milli>(run.elapsed).count() / idealMs;
    frameRatio = static_cast<double>(run.frames) / idealMs;
  }
  state.counters["ideal_ms"] = idealMs;
  // Wall-clock time over the ideal, and the frames the link needed over the ideal: the second
  // leaves out the simulator's own scheduling delays and counts only frames the host missed.
  state.counters["time_over_ideal"] = ratio;
  state.counters["frames_over_ideal"] = frameRatio;
}
BENCHMARK(BM_UpdateFullSpeedLink)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
}  // namespace brelmox

BENCHMARK_MAIN();
