// SPDX-License-Identifier: MIT
#pragma once
// The update device on the simulated bus: an UpdateDeviceModel that answers the host's reports,
// with knobs that make it misbehave and a timing mode that follows a USB full-speed link.
//
// By default every write ends at once and each answer is sent before the write that caused it
// has ended, as a fast device does; so the host's reader may see a page's answer before its
// write-completion worker sees the end of the page's last write.
//
// Faults name the output report they apply to by its number: 0 is the first report the device
// receives in its life, counting every report (header, data, reset) it is handed.
//
// Threads. OnOutputReport runs on the host's writing thread; delayed answers and write ends
// (answerDelay, full-speed timing, the early-answer gate) run on one scheduler thread of the
// device, started on first use and ended by Stop() or the destructor. Call Stop() before the
// bus goes away when any of those are used.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "protocol/device/update_device_model.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/thread_safety.h"

namespace brelmox {

struct SimUpdateDeviceFaults {
  std::optional<std::size_t> noAnswerAt;       // the answer to this report is never sent
  std::optional<std::size_t> wrongCrcAt;       // the answer to this report carries a wrong CRC
  std::optional<std::size_t> answerTwiceAt;    // the answer to this report is sent twice
  std::optional<std::size_t> neverEndWriteAt;  // this report's write never ends
  std::optional<std::size_t> refuseWriteAt;    // this report's write is refused (not received)
  std::optional<std::size_t> vanishAt;         // the device is unplugged when this report comes
  // Answers are kept back until ReleaseHeldAnswers() (a device that answers late).
  bool holdAnswers = false;
  // Answers go out after this delay, from the scheduler thread.
  std::chrono::microseconds answerDelay{0};
  // The answer to this report goes out `lateBy` after it (on top of any other delay).
  std::optional<std::size_t> lateAt;
  std::chrono::microseconds lateBy{0};
  // Jitter: one in `jitterOneIn` writes ends, and as many answers go out, after an extra delay
  // drawn between 0 and these bounds, from the scheduler thread. The draws follow `jitterSeed`,
  // so a run's choices can be made again (the threads' timing still varies).
  std::chrono::microseconds writeJitter{0};
  std::chrono::microseconds answerJitter{0};
  std::uint32_t jitterOneIn = 1;
  std::uint32_t jitterSeed = 0;
  // Every answer (to the header, a page or the reset) is sent while the report's write is still
  // under way; the write ends afterwards, on the scheduler thread, once `earlyAnswerGate` returns
  // (or at once when no gate is set). A test's gate can wait until the host has handed its
  // next report to the link, which proves the answer overtook the write's end.
  bool earlyAnswer = false;
  std::function<void()> earlyAnswerGate;
};

class SimUpdateDevice final : public SimDeviceBehaviour {
 public:
  enum class Timing {
    kInstant,  // writes end at once, answers go out at once
    // One 64-byte report per 1 ms frame each way: a write ends at the end of the next free OUT
    // frame, an answer arrives in the IN frame after its write. Frames follow one clock; when
    // the device's own scheduler runs an action late, the host's next report is placed as if
    // it had run on time, so the figures measure the host's reaction, not the simulator's.
    kFullSpeed,
  };
  static constexpr std::chrono::microseconds kFrame{1000};

  explicit SimUpdateDevice(Timing timing = Timing::kInstant);
  ~SimUpdateDevice() override;
  SimUpdateDevice(const SimUpdateDevice&) = delete;
  SimUpdateDevice& operator=(const SimUpdateDevice&) = delete;

  void SetFaults(SimUpdateDeviceFaults faults);
  // Sends every answer kept back by holdAnswers, in order.
  void ReleaseHeldAnswers();
  // Ends the scheduler thread; pending delayed actions are dropped.
  void Stop();

  // Waits until the model has accepted at least `count` packets or `predicate` holds; false
  // when `bound` passed first (the bound only guards a test against hanging).
  bool WaitUntil(const std::function<bool(const UpdateDeviceModel&)>& predicate,
                 std::chrono::milliseconds bound = std::chrono::seconds(30));

  // Waits until the device has been handed at least `count` reports (refused ones included).
  bool WaitForReports(std::size_t count,
                      std::chrono::milliseconds bound = std::chrono::seconds(30));

  // A copy of what the device holds now.
  UpdateDeviceModel Model() const;
  std::size_t ReportsReceived() const;
  // Full-speed timing: the frames from the first report to the last answer, on the device's
  // frame clock (0 before any report).
  std::int64_t FramesUsed() const;
  std::size_t AnswersSent() const;

  SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId device,
                             std::span<const std::uint8_t> report) override;

 private:
  using Clock = std::chrono::steady_clock;
  struct Action {
    std::function<void()> run;
  };

  void Schedule(Clock::time_point when, std::function<void()> run) REQUIRES(mutex_);
  void SchedulerLoop() EXCLUDES(mutex_);
  void SendAnswer(SimBus& bus, SimDeviceId device, const UpdatePacket& answer) EXCLUDES(mutex_);
  Clock::time_point NextFrameAfter(Clock::time_point t) const REQUIRES(mutex_);
  std::chrono::microseconds Jitter(std::chrono::microseconds bound) REQUIRES(mutex_);

  const Timing timing_;
  mutable Mutex mutex_;
  std::condition_variable changed_;
  UpdateDeviceModel model_ GUARDED_BY(mutex_);
  SimUpdateDeviceFaults faults_ GUARDED_BY(mutex_);
  std::size_t received_ GUARDED_BY(mutex_) = 0;
  std::size_t answersSent_ GUARDED_BY(mutex_) = 0;
  std::vector<std::pair<SimBus*, std::pair<SimDeviceId, UpdatePacket>>> held_ GUARDED_BY(mutex_);
  std::mt19937 jitter_ GUARDED_BY(mutex_);

  // Full-speed timing: the frame clock and when each direction is next free.
  Clock::time_point frameZero_ GUARDED_BY(mutex_){};
  Clock::time_point outFree_ GUARDED_BY(mutex_){};
  Clock::time_point inFree_ GUARDED_BY(mutex_){};
  Clock::duration lastActionLag_
      GUARDED_BY(mutex_){};  // how late the scheduler ran its last action

  std::multimap<Clock::time_point, Action> schedule_ GUARDED_BY(mutex_);
  std::condition_variable scheduleChanged_;
  bool stopping_ GUARDED_BY(mutex_) = false;
  std::thread scheduler_;
};

}  // namespace brelmox
