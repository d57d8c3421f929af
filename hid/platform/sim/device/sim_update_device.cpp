// SPDX-License-Identifier: MIT
#include "hid/platform/sim/device/sim_update_device.h"

#include <algorithm>
#include <utility>

namespace brelmox {

// Plays the device end of the simulated bus: OnOutputReport numbers each report, applies the
// faults set for that number, lets the model work out the answer, and sends it at once, holds it
// or queues it. Queued work is ordered by due time and run by one thread, which Schedule starts on
// first use and Stop ends. One mutex guards the model, faults, counters and queue. It is released
// before answers go to the bus, because SendAnswer locks it again to count them.
SimUpdateDevice::SimUpdateDevice(Timing timing) : timing_(timing) {}

SimUpdateDevice::~SimUpdateDevice() {
  Stop();
}

void SimUpdateDevice::SetFaults(SimUpdateDeviceFaults faults) {
  MutexLock lock(mutex_);
  faults_ = std::move(faults);
  // Reseeding restarts the sequence of draws, so setting the same faults again repeats the same
  // choices.
  jitter_.seed(faults_.jitterSeed);
}

void SimUpdateDevice::ReleaseHeldAnswers() {
  decltype(held_) held;
  {
    MutexLock lock(mutex_);
    // The list is taken out under the lock and sent without it, since SendAnswer locks mutex_
    // itself. Answers held meanwhile wait for the next release.
    held.swap(held_);
  }
  for (auto& [bus, answer] : held) SendAnswer(*bus, answer.first, answer.second);
}

void SimUpdateDevice::Stop() {
  {
    MutexLock lock(mutex_);
    stopping_ = true;
    schedule_.clear();
  }
  scheduleChanged_.notify_all();
  // The join happens without the lock, which the loop needs in order to see stopping_ and leave.
  // The joinable test lets the destructor call this again after an explicit Stop.
  if (scheduler_.joinable()) scheduler_.join();
}

bool SimUpdateDevice::WaitUntil(const std::function<bool(const UpdateDeviceModel&)>& predicate,
                                std::chrono::milliseconds bound) {
  MutexLock lock(mutex_);
  return changed_.wait_for(lock.ForWait(), bound,
                           [&]() REQUIRES(mutex_) { return predicate(model_); });
}

bool SimUpdateDevice::WaitForReports(std::size_t count, std::chrono::milliseconds bound) {
  MutexLock lock(mutex_);
  return changed_.wait_for(lock.ForWait(), bound,
                           [&]() REQUIRES(mutex_) { return received_ >= count; });
}

UpdateDeviceModel SimUpdateDevice::Model() const {
  MutexLock lock(mutex_);
  return model_;
}

std::size_t SimUpdateDevice::ReportsReceived() const {
  MutexLock lock(mutex_);
  return received_;
}

std::int64_t SimUpdateDevice::FramesUsed() const {
  MutexLock lock(mutex_);
  if (frameZero_ == Clock::time_point{}) return 0;
  // Counts up to the later of the two directions. A single answered report ends its write at frame
  // 1 and gets its answer at frame 2, so the result is 2.
  return (std::max(inFree_, outFree_) - frameZero_) / kFrame;
}

std::size_t SimUpdateDevice::AnswersSent() const {
  MutexLock lock(mutex_);
  return answersSent_;
}

SimWriteEnd SimUpdateDevice::OnOutputReport(SimBus& bus, SimDeviceId device,
                                            std::span<const std::uint8_t> report) {
  MutexLock lock(mutex_);
  // The number is taken before any fault is looked at, so refused reports use one up too.
  const std::size_t n = received_++;
  changed_.notify_all();
  const SimUpdateDeviceFaults& f = faults_;
  if (f.refuseWriteAt == n) return SimWriteEnd::kRefused;
  if (f.vanishAt == n) {
    lock.Unlock();
    bus.Unplug(device);
    return SimWriteEnd::kLater;  // lost with the device: it never ends
  }
  std::optional<UpdatePacket> answer = model_.OnReport(report);
  if (answer && f.wrongCrcAt == n) (*answer)[kPacketCrcOffset] ^= 0xFF;
  if (f.noAnswerAt == n) answer.reset();
  const int copies = !answer ? 0 : f.answerTwiceAt == n ? 2 : 1;
  // Kept in a local because `f` refers to the guarded faults_, which may not be read once the lock
  // is released below.
  const bool neverEnd = f.neverEndWriteAt == n;

  if (timing_ == Timing::kFullSpeed) {
    // One report per frame each way: the write takes the next free OUT frame, the answer the
    // IN frame after it.
    // The host reacts to the device's last action; when the scheduler ran that action late,
    // the delay is the simulation's, not the host's, and is not charged to the host.
    const Clock::time_point now = Clock::now() - lastActionLag_;
    if (frameZero_ == Clock::time_point{}) frameZero_ = now;
    // Starting from outFree_ gives each write its own frame: if frame 1 is taken and the next
    // report comes at 0.4, its write ends at frame 2.
    const Clock::time_point writeEnd = NextFrameAfter(std::max(now, outFree_));
    outFree_ = writeEnd;
    if (!neverEnd) Schedule(writeEnd, [&bus, device] { bus.EndWrite(device); });
    for (int i = 0; i < copies; ++i) {
      // Each copy takes a further IN frame: after a write that ends at frame 1, a doubled answer
      // arrives at frames 2 and 3 if IN is free.
      inFree_ = std::max(writeEnd, inFree_) + kFrame;
      Schedule(inFree_, [this, &bus, device, a = *answer] { SendAnswer(bus, device, a); });
    }
    return SimWriteEnd::kLater;
  }

  // From here on timing is instant; the full-speed branch has returned, so holding, delays, jitter
  // and the early-answer gate do not apply to it.
  if (copies > 0 && f.holdAnswers) {
    for (int i = 0; i < copies; ++i) held_.push_back({&bus, {device, *answer}});
    return neverEnd ? SimWriteEnd::kLater : SimWriteEnd::kAtOnce;
  }
  // Delays add up: an answerDelay of 2000 and a lateBy of 5000 send the answer 7000 microseconds
  // later. The answer's jitter is drawn before the write's, and changing that order would change
  // what a seed produces.
  const auto answerAfter = f.answerDelay + Jitter(f.answerJitter) +
                           (f.lateAt == n ? f.lateBy : std::chrono::microseconds{0});
  const auto writeAfter = neverEnd ? std::chrono::microseconds{0} : Jitter(f.writeJitter);
  if (answerAfter.count() > 0 || writeAfter.count() > 0) {
    const Clock::time_point now = Clock::now();
    if (answerAfter.count() > 0) {
      for (int i = 0; i < copies; ++i) {
        Schedule(now + answerAfter,
                 [this, &bus, device, a = *answer] { SendAnswer(bus, device, a); });
      }
    }
    if (writeAfter.count() > 0)
      Schedule(now + writeAfter, [&bus, device] { bus.EndWrite(device); });
    // With write jitter alone the answer still goes out from this thread; with an answer delay
    // alone the write still ends at once.
    const int atOnce = answerAfter.count() > 0 ? 0 : copies;
    lock.Unlock();
    for (int i = 0; i < atOnce; ++i) SendAnswer(bus, device, *answer);
    return neverEnd || writeAfter.count() > 0 ? SimWriteEnd::kLater : SimWriteEnd::kAtOnce;
  }
  const bool early = copies > 0 && f.earlyAnswer && !neverEnd;
  std::function<void()> gate = early ? f.earlyAnswerGate : nullptr;
  lock.Unlock();
  // The answer goes out before the write that caused it has ended.
  for (int i = 0; i < copies; ++i) SendAnswer(bus, device, *answer);
  if (early) {
    // Schedule needs the lock again. Queuing the end only after the answers were sent is what
    // keeps it behind them.
    lock.Lock();
    Schedule(Clock::now(), [&bus, device, gate = std::move(gate)] {
      if (gate) gate();
      bus.EndWrite(device);
    });
    return SimWriteEnd::kLater;
  }
  return neverEnd ? SimWriteEnd::kLater : SimWriteEnd::kAtOnce;
}

void SimUpdateDevice::SendAnswer(SimBus& bus, SimDeviceId device, const UpdatePacket& answer) {
  // Byte 0 stays zero as the report id, and the packet starts at byte 1.
  std::array<std::uint8_t, kReportSize> report{};
  std::copy(answer.begin(), answer.end(), report.begin() + 1);
  bus.SendInput(device, report);
  MutexLock lock(mutex_);
  ++answersSent_;
  changed_.notify_all();
}

SimUpdateDevice::Clock::time_point SimUpdateDevice::NextFrameAfter(Clock::time_point t) const {
  // The division rounds down, so the result lies strictly after t: 2.4 frames gives frame 3, and
  // exactly 2 also gives 3. frameZero_ must be set and not later than t.
  const auto frames = (t - frameZero_) / kFrame + 1;
  return frameZero_ + frames * kFrame;
}

std::chrono::microseconds SimUpdateDevice::Jitter(std::chrono::microseconds bound) {
  if (bound.count() <= 0) return bound.zero();
  // One value in jitterOneIn lets the delay through: with 4, about a quarter of the calls. At 0 or
  // 1 this draw is skipped and each call goes on to draw a delay.
  if (faults_.jitterOneIn > 1 &&
      std::uniform_int_distribution<std::uint32_t>(1, faults_.jitterOneIn)(jitter_) != 1) {
    return bound.zero();
  }
  return std::chrono::microseconds{
      std::uniform_int_distribution<std::int64_t>(0, bound.count())(jitter_)};
}

void SimUpdateDevice::Schedule(Clock::time_point when, std::function<void()> run) {
  // Refusing work after Stop also keeps the thread from being started again once it has been
  // joined.
  if (stopping_) return;
  schedule_.emplace(when, Action{std::move(run)});
  if (!scheduler_.joinable()) scheduler_ = std::thread([this] { SchedulerLoop(); });
  scheduleChanged_.notify_all();
}

void SimUpdateDevice::SchedulerLoop() {
  MutexLock lock(mutex_);
  while (!stopping_) {
    if (schedule_.empty()) {
      scheduleChanged_.wait(lock.ForWait());
      continue;
    }
    const Clock::time_point due = schedule_.begin()->first;
    if (Clock::now() < due) {
      // An earlier action may be added, or Stop called, during the wait, so after waking the loop
      // looks at everything afresh.
      scheduleChanged_.wait_until(lock.ForWait(), due);
      continue;
    }
    // An action due at 10 ms but picked up at 13 ms leaves a lag of 3 ms, which OnOutputReport
    // subtracts from the host's next report time.
    lastActionLag_ = Clock::now() - due;
    // The action leaves the queue before the lock is dropped, because other threads may add to or
    // clear the queue while it runs.
    Action action = std::move(schedule_.begin()->second);
    schedule_.erase(schedule_.begin());
    lock.Unlock();
    action.run();
    lock.Lock();
  }
}

}  // namespace brelmox
