// SPDX-License-Identifier: MIT
#pragma once
// One device's update as the tool drives it: the update session over the device's threaded
// link, the inbox of its events, and the session's timers, which the caller's thread waits for
// (the session's timer port). The caller's thread is the session's window thread; `update` with one
// device runs one of these on the main thread, `update --all` one per device, each on a thread of
// its own (the session keeps no global state).

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cli/run/session_inbox.h"
#include "cli/run/update_end.h"
#include "cli/run/update_reporter.h"
#include "cli/text/exit_codes.h"
#include "cli/text/progress_format.h"
#include "hid/threaded_link.h"
#include "session/update_session.h"

namespace brelmox::cli {

// The end of an update stopped by Ctrl-C.
UpdateEnd StoppedEnd();

// The image a device's session loads: the file at `file`, read afresh at Start, or the bytes a
// run kept of it (a change of the file on disk then changes nothing that is written).
struct ImageSource {
  std::string file;
  const std::vector<std::uint8_t>* kept = nullptr;  // not owned; outlives the update
};

class DeviceUpdate final : TimerPort {
 public:
  using Clock = std::chrono::steady_clock;

  // `platform` shows the device (the tool filters it for `--device`); `trace` may be null. Both
  // must outlive this object. The constructing thread is the session's window thread: every
  // other call must come from it.
  DeviceUpdate(HidPlatform& platform, ReportObserver* trace);

  // Initialises the session, looks for the device at once and loads the image. Returns the
  // loader's refusal when it refused the file.
  std::optional<ImageRefusalFacts> Open(const ImageSource& image);

  // Takes the window's events (waiting at most until the session's next timer is due) and runs
  // the timers that are due. `events` hears of connects and disconnects once the update runs.
  void Pump(UpdateEvents& events);
  // Whether the device timer ran since the last call: presence has been looked at.
  bool TakeDeviceTick();
  bool StartEnabled() const { return session_.Snapshot().startEnabled; }
  SessionSnapshot Snapshot() const { return session_.Snapshot(); }

  // How pressing Start went: the update began, or the loader refused the file now, or it did not
  // begin for another reason (the device went away or no longer fits).
  struct StartOutcome {
    bool began = false;
    std::optional<ImageRefusalFacts> refusal;
  };
  StartOutcome Start();

  // Handles what the running update showed since the last call; the end once it is known.
  std::optional<UpdateEnd> Follow(UpdateEvents& events);

  // Closes the link and joins its workers (the session's End).
  void Stop() { session_.End(); }

  // What the device is, as `update` tells it.
  ConnectedDevice Device() const;

 private:
  // TimerPort: the wait of Pump.
  void WakeAfter(std::chrono::milliseconds delay) override { wakeAt_ = Clock::now() + delay; }
  void Sleep() override { wakeAt_ = Clock::time_point::max(); }

  // Takes the session's events (waiting at most until `deadline` for the first) and acts on
  // them in their order.
  void TakeEvents(UpdateEvents* events, Clock::time_point deadline = {});
  void ShowProgress(UpdateEvents& events, bool complete);
  // What the device did before the watchdog gave up on it, in plain words.
  std::string WhyTimedOut() const;

  SessionInbox inbox_;
  ThreadedLink link_;
  UpdateSession session_;  // after what it reports to: it ends first
  Clock::time_point wakeAt_ = Clock::time_point::max();
  bool deviceTicked_ = false;
  bool progressTicked_ = false;
  bool deviceConnected_ = false;  // as the last device event told
  bool errorAnswered_ = false;    // the device answered a page with an error
  std::deque<TransferStatus> statuses_;
  std::optional<ImageRefusalFacts> refusal_;  // the first refusal since Open or Start

  TransferOutcome outcome_ = TransferOutcome::kNone;  // as the events have told it
  bool resetSent_ = false;                            // likewise: the reset packet is out
  bool following_ = false;
  bool announced_ = false;
  bool progressComplete_ = false;
  Clock::time_point startedAt_{};
  std::optional<Clock::time_point> resetSentAt_;
};

}  // namespace brelmox::cli
