// SPDX-License-Identifier: MIT
#include "bench/soak/soak_run.h"

#include <dirent.h>

#include <random>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include "rig/image_files.h"
#include "rig/session_rig.h"

namespace brelmox::soak {
namespace {

using Clock = std::chrono::steady_clock;
using test::SessionRig;
using test::TempImage;

struct Model {
  const char* imageName;
  const char16_t* product;
  const char16_t* manufacturer;
  bool agency;
};

// Each image model with a device it fits; the trigger covers modes 'U' and 'V', the flash units
// mode 'W'.
constexpr Model kModels[] = {
    {"KV874C", u"KV874C DFU", u"Qarvelt", false},
    {"KV442II", u"KV442LX-II DFU", u"Qarvelt", false},
    {"KV317P", u"KV317LX DFU", u"Qarvelt", false},
    {"KV523C3", u"KV523LX-III-C DFU", u"Qarvelt", false},
    {"KV523N-II", u"KV523LX-III-N DFU", u"Qarvelt", false},
    {"KV731C", u"USE CUSTOM HID", u"Trigger", true},
    {"KV731N", u"USE CUSTOM HID", u"Trigger", true},
};

// Silence on the link after which the soak, as the window's front end, starts ticking the
// watchdog. Once the run's fault may have stalled the link it ticks once per loop of about a
// millisecond, so that a stalled transfer gives up in a fraction of the real two seconds.
// Otherwise it ticks every 20 ms, as a window's timer does: a busy machine can keep the link's
// threads from running for a few hundred milliseconds, and a healthy update must then only give
// up after the same two seconds a user's would.
constexpr auto kSilence = std::chrono::milliseconds(50);
// Watchdog ticks past its 101 after which an update still running is a hang.
constexpr int kWatchdogBound = 101 + 10;
// Quiet watchdog ticks, and a silence longer than the latest answer, after which a run without
// a final status has settled.
constexpr int kSettled = 300;
constexpr auto kSettledSilence = std::chrono::milliseconds(1000);
// Hang protection only.
constexpr auto kRunBound = std::chrono::minutes(10);

std::size_t CountEntries(const char* dir) {
  std::size_t n = 0;
  if (DIR* d = opendir(dir)) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

// The reports a transfer of `pages` sends: header, data packets, and the reset unless agency.
std::size_t LastReport(const Choice& c) {
  return c.pages * 19 + (c.agency ? 0 : 1);
}
bool Answered(const Choice& c, std::size_t n) {
  return n == 0 || (n <= c.pages * 19 && n % 19 == 0) || n == LastReport(c);
}
bool IsReset(const Choice& c, std::size_t n) {
  return !c.agency && n == LastReport(c);
}

std::set<Outcome> Expected(const Choice& c) {
  using enum Outcome;
  const bool answered = Answered(c, c.at);
  const bool reset = IsReset(c, c.at);
  switch (c.fault) {
    case Fault::kNone:
      return {kSucceeded};
    case Fault::kMissingAnswer:
    case Fault::kWrongCrc:
      if (!answered) return {kSucceeded};
      return reset ? std::set{kResetUnanswered} : std::set{kTimedOut};
    case Fault::kRefusedWrite:
      return reset ? std::set{kResetUnanswered} : std::set{kTimedOut};
    case Fault::kEndlessWrite:
      if (!answered) return {kTimedOut};
      // The reset packet waits for the end of the last page's last write.
      if (reset || (!c.agency && c.at == c.pages * 19)) return {kSucceeded, kResetUnanswered};
      return {kSucceeded, kTimedOut};
    case Fault::kUnplug:
      return {kDeviceGone};
    case Fault::kWindowClosed:
      return {kClosed};
    case Fault::kLateAnswer:
    case Fault::kDoubledAnswer:
    case Fault::kStartAgain:
      return {kSucceeded, kTimedOut};
  }
  return {};
}

SimUpdateDeviceFaults FaultsFor(const Choice& c) {
  SimUpdateDeviceFaults f;
  f.writeJitter = std::chrono::microseconds(c.writeJitterUs);
  f.answerJitter = std::chrono::microseconds(c.answerJitterUs);
  f.jitterOneIn = c.jitterOneIn;
  f.jitterSeed = static_cast<std::uint32_t>(c.seed);
  switch (c.fault) {
    case Fault::kLateAnswer:
      f.lateAt = c.at;
      f.lateBy = std::chrono::milliseconds(c.lateByMs);
      break;
    case Fault::kMissingAnswer:
      f.noAnswerAt = c.at;
      break;
    case Fault::kDoubledAnswer:
      f.answerTwiceAt = c.at;
      break;
    case Fault::kWrongCrc:
      f.wrongCrcAt = c.at;
      break;
    case Fault::kRefusedWrite:
      f.refuseWriteAt = c.at;
      break;
    case Fault::kEndlessWrite:
      f.neverEndWriteAt = c.at;
      break;
    case Fault::kUnplug:
      f.vanishAt = c.at;
      break;
    default:
      break;
  }
  return f;
}

// Plays the window's front end: hands over notices and ticks the three timers until the status
// line shows an end, the link has settled, or the watchdog overstays its bound.
class Driver {
 public:
  enum class Stop { kSucceeded, kTimedOut, kSettled, kHang };

  // `stalled` says whether the run's fault may by now have stalled the link; without it the
  // watchdog always ticks at its own period.
  explicit Driver(SessionRig& rig, std::function<bool()> stalled = {})
      : rig_(rig), stalled_(std::move(stalled)) {}

  Stop Run(const std::function<bool()>& each = {}) {
    const Clock::time_point began = Clock::now();
    std::size_t lastMoves = Moves();
    Clock::time_point lastMove = began;
    Clock::time_point nextProgress = began;
    Clock::time_point nextWatchdog = began;
    int quiet = 0;
    for (;;) {
      if (each && !each()) return Stop::kSettled;
      const Clock::time_point now = Clock::now();
      if (const std::size_t moves = Moves(); moves != lastMoves) {
        lastMoves = moves;
        lastMove = now;
        quiet = 0;
      }
      if (now >= nextProgress) {
        rig_.Tick(UpdateSession::kProgressTimer);
        nextProgress = now + UpdateSession::kProgressPeriod / 10;
      }
      if (now - lastMove >= kSilence && (now >= nextWatchdog || (stalled_ && stalled_()))) {
        rig_.Tick(UpdateSession::kWatchdogTimer);
        // A tick that came late is not made up for, as a window's timer does not.
        nextWatchdog = now + UpdateSession::kWatchdogPeriod;
        ++quiet;
      }
      if (now >= nextDeviceTick_) {
        rig_.Tick(UpdateSession::kDeviceTimer);
        nextDeviceTick_ = now + UpdateSession::kDevicePeriod;
      }
      const SessionSnapshot snap = rig_.session->Snapshot();
      if (snap.outcome == TransferOutcome::kSucceeded) return Stop::kSucceeded;
      if (snap.outcome == TransferOutcome::kTimedOut) return Stop::kTimedOut;
      if (quiet > kWatchdogBound && snap.updating) return Stop::kHang;
      if ((quiet >= kSettled && now - lastMove >= kSettledSilence) || now - began > kRunBound) {
        return Stop::kSettled;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

 private:
  std::size_t Moves() const {
    return rig_.observer.in.load() + rig_.observer.out.load() + rig_.device->ReportsReceived();
  }
  SessionRig& rig_;
  std::function<bool()> stalled_;
  Clock::time_point nextDeviceTick_{};
};

#define SOAK_CHECK(condition, text)       \
  do {                                    \
    if (!(condition)) {                   \
      result.failure = std::string(text); \
      return result;                      \
    }                                     \
  } while (false)

// The buttons as the device timer's refresh leaves them with a device connected and no update:
// Browse, About and Start on.
bool ButtonsIdle(SessionRig& rig) {
  rig.Tick(UpdateSession::kDeviceTimer);
  const std::optional<ButtonStates> buttons = rig.events.LastButtons();
  return buttons && buttons->browse && buttons->about && buttons->start;
}

// The pages the device holds are the image's, in order, as far as they go.
bool PagesAreAPrefix(SessionRig& rig, const TempImage& image) {
  const UpdateDeviceModel model = rig.device->Model();
  const std::vector<std::uint8_t> filled = image.PageFilled();
  return model.Pages().size() <= filled.size() &&
         std::equal(model.Pages().begin(), model.Pages().end(), filled.begin());
}

// After a success: the device holds the payload byte for byte, and the window is idle.
std::optional<std::string> CheckSuccess(SessionRig& rig, const Choice& c, const TempImage& image) {
  const UpdateDeviceModel model = rig.device->Model();
  if (model.Payload() != image.payload) {
    const std::vector<std::uint8_t> held = model.Payload();
    const auto differ =
        std::mismatch(held.begin(), held.end(), image.payload.begin(), image.payload.end());
    return "success, but the device holds another payload (" + std::to_string(held.size()) +
           " bytes, the first wrong at " + std::to_string(differ.first - held.begin()) + ")";
  }
  if (!c.agency && !model.ResetReceived()) return "success without the reset packet";
  const SessionSnapshot snap = rig.session->Snapshot();
  if (snap.updating || !snap.connected) return "success, but still updating or not connected";
  if (!ButtonsIdle(rig)) return "success, but the buttons stay off";
  return std::nullopt;
}

// Start again with a well-behaved device: it must update whole.
std::optional<std::string> Retry(SessionRig& rig, const Choice& c, const TempImage& image) {
  // A late answer still on its way would pass for the new header's answer: the user presses
  // Start once the device has said what it had to say.
  if (c.fault == Fault::kLateAnswer)
    std::this_thread::sleep_for(std::chrono::milliseconds(c.lateByMs));
  Choice calm = c;
  calm.fault = Fault::kNone;
  rig.device->SetFaults(FaultsFor(calm));
  if (!ButtonsIdle(rig)) return "after the fault the buttons stay off";
  rig.session->OnStartClicked();
  if (Driver(rig).Run() != Driver::Stop::kSucceeded) return "Start after the fault did not update";
  if (auto wrong = CheckSuccess(rig, c, image)) return "after the fault: " + *wrong;
  return std::nullopt;
}

// The device vanished: the window says so; plugged back, it is reopened and Start updates it.
std::optional<std::string> AfterUnplug(SessionRig& rig, const Choice& c, const TempImage& image) {
  if (rig.events.DeviceConnected() != false) {
    return "the device is gone but the window does not say so";
  }
  if (!c.replug) return std::nullopt;
  rig.Plug();
  rig.Tick(UpdateSession::kDeviceTimer);
  if (!rig.session->Snapshot().connected) return "the device came back but was not reopened";
  return Retry(rig, c, image);
}

RunResult RunInRig(const Choice& c) {
  RunResult result;
  TempImage image({c.imageName, c.payloadBytes});
  SessionRig rig({.product = c.product, .manufacturer = c.manufacturer});
  rig.device->SetFaults(FaultsFor(c));
  rig.ConnectAndLoad(image.path);
  SOAK_CHECK(rig.session->Snapshot().compatible, "the image does not fit the device");
  const std::optional<ButtonStates> buttons = rig.events.LastButtons();
  SOAK_CHECK(buttons && buttons->start, "Start is off before the update");
  rig.session->OnStartClicked();

  bool pressedAgain = false;
  bool closed = false;
  const auto each = [&]() {
    const bool reached = rig.device->ReportsReceived() > c.at;
    if (c.fault == Fault::kStartAgain && reached && !pressedAgain) {
      pressedAgain = true;
      rig.session->OnStartClicked();
    }
    if (c.fault == Fault::kWindowClosed && reached) {
      rig.session->OnClose();
      closed = !rig.session->Snapshot().connected;
      return false;
    }
    return true;
  };
  // Only a fault that can end in silence, and only once the device has met it, stalls the link.
  const bool canStall = Expected(c) != std::set{Outcome::kSucceeded};
  const auto stalled = [&] { return canStall && rig.device->ReportsReceived() > c.at; };
  const Driver::Stop stop = Driver(rig, stalled).Run(each);
  // The update can end between two looks of `each` when this thread waits long for the
  // processor: the window is then closed after the end.
  if (c.fault == Fault::kWindowClosed && !closed) each();
  SOAK_CHECK(stop != Driver::Stop::kHang, "the watchdog did not give up within its bound");

  const SessionSnapshot snap = rig.session->Snapshot();
  const std::optional<TransferStatus> status = rig.events.LastStatus();
  if (c.fault == Fault::kWindowClosed) {
    result.outcome = Outcome::kClosed;
    SOAK_CHECK(closed, "the link stays open after the close box");
    rig.session->End();
    rig.session.reset();
    SOAK_CHECK(rig.bus.OpenHandleCount() == 0, "handles left open after the window closed");
    SOAK_CHECK(rig.bus.LiveEventCount() == 0, "events left after the window closed");
    return result;
  }
  if (stop == Driver::Stop::kSucceeded) {
    result.outcome = Outcome::kSucceeded;
    if (auto wrong = CheckSuccess(rig, c, image)) result.failure = *wrong;
    return result;
  }
  if (stop == Driver::Stop::kTimedOut) {
    result.outcome = snap.connected ? Outcome::kTimedOut : Outcome::kDeviceGone;
    SOAK_CHECK(!snap.updating, "Time out., but still updating");
    // The time-out status puts the bar back at its start; only a progress event after it would
    // move it again.
    SOAK_CHECK(status == TransferStatus::kTimedOut && rig.events.ProgressSinceStatus() == 0,
               "Time out., but the bar is not at 0");
    SOAK_CHECK(PagesAreAPrefix(rig, image), "the device holds a damaged page");
    if (result.outcome == Outcome::kDeviceGone) {
      result.failure = AfterUnplug(rig, c, image);
      return result;
    }
    SOAK_CHECK(rig.sleeps.size() == 1, "Time out. without one close, wait and reopen");
    result.failure = Retry(rig, c, image);
    return result;
  }
  // Settled without a final status: the reset went unanswered after the whole image arrived,
  // or the device vanished when the reset came.
  if (!snap.connected) {
    result.outcome = Outcome::kDeviceGone;
    SOAK_CHECK(rig.device->Model().Payload() == image.payload,
               "reset sent, but the device holds another payload");
    result.failure = AfterUnplug(rig, c, image);
    return result;
  }
  result.outcome = Outcome::kResetUnanswered;
  SOAK_CHECK(snap.stage == TransferStage::kResetSent, "the link went quiet in mid-update");
  SOAK_CHECK(status == TransferStatus::kResetSent || status == TransferStatus::kErrorAnswer,
             "the reset's status is missing");
  SOAK_CHECK(rig.device->Model().Payload() == image.payload,
             "reset sent, but the device holds another payload");
  return result;
}

}  // namespace

const char* FaultName(Fault fault) {
  constexpr const char* kNames[kFaultKinds] = {
      "none",          "late answer",   "missing answer", "doubled answer", "wrong CRC",
      "refused write", "endless write", "unplug",         "window closed",  "Start again"};
  return kNames[static_cast<int>(fault)];
}

const char* OutcomeName(Outcome outcome) {
  constexpr const char* kNames[kOutcomeKinds] = {"succeeded", "timed out", "reset unanswered",
                                                 "device gone", "window closed"};
  return kNames[static_cast<int>(outcome)];
}

Choice Choose(std::uint64_t seed, std::uint32_t maxJitterUs) {
  std::mt19937_64 random(seed);
  const auto uniform = [&random](std::uint64_t low, std::uint64_t high) {
    return std::uniform_int_distribution<std::uint64_t>(low, high)(random);
  };
  Choice c;
  c.seed = seed;
  const Model& model = kModels[uniform(0, std::size(kModels) - 1)];
  c.imageName = model.imageName;
  c.product = model.product;
  c.manufacturer = model.manufacturer;
  c.agency = model.agency;
  // Log-uniform: every size from 1 to 1724 pages comes up, the small ones more often, so that
  // many runs fit in little time.
  c.pages = static_cast<std::uint32_t>(
      std::exp(std::uniform_real_distribution<double>(0, std::log(1725.0))(random)));
  c.pages = std::clamp<std::uint32_t>(c.pages, 1, 1724);
  // Image files hold whole 32-bit words.
  c.payloadBytes = (c.pages - 1) * 1024 + 4 * static_cast<std::uint32_t>(uniform(1, 256));
  c.writeJitterUs = static_cast<std::uint32_t>(uniform(0, maxJitterUs));
  c.answerJitterUs = static_cast<std::uint32_t>(uniform(0, maxJitterUs));
  // Every report delayed would make a large image take seconds on the simulator's clock.
  c.jitterOneIn = static_cast<std::uint32_t>(uniform(8, 64));
  // A third of the runs have no fault.
  c.fault = uniform(0, 2) == 0 ? Fault::kNone : static_cast<Fault>(uniform(1, kFaultKinds - 1));
  const std::size_t last = LastReport(c);
  // Answered reports (header, page ends, reset) are where most faults show, so half the faults
  // land on one of them.
  if (uniform(0, 1) == 0) {
    const std::uint64_t k = uniform(0, c.pages + (c.agency ? 0 : 1));
    c.at = k == 0 ? 0 : std::min<std::size_t>(k * 19, last);
  } else {
    c.at = uniform(0, last);
  }
  c.lateByMs = static_cast<std::uint32_t>(uniform(1, 400));
  c.replug = uniform(0, 1) == 1;
  return c;
}

std::string Describe(const Choice& c) {
  std::ostringstream text;
  text << c.imageName << ", " << c.pages << " pages (" << c.payloadBytes << " bytes), jitter "
       << c.writeJitterUs << "/" << c.answerJitterUs << " us on 1 in " << c.jitterOneIn
       << " reports, fault: " << FaultName(c.fault);
  if (c.fault != Fault::kNone) text << " at report " << c.at << " of " << LastReport(c) + 1;
  if (c.fault == Fault::kLateAnswer) text << " by " << c.lateByMs << " ms";
  if (c.fault == Fault::kUnplug) text << (c.replug ? ", plugged back" : ", not back");
  return text.str();
}

RunResult RunOne(const Choice& c) {
  const std::size_t threads = CountEntries("/proc/self/task");
  const std::size_t fds = CountEntries("/proc/self/fd");
  RunResult result = RunInRig(c);
  if (!result.failure) {
    const std::set<Outcome> expected = Expected(c);
    if (!expected.contains(result.outcome)) {
      result.failure = std::string("ended as \"") + OutcomeName(result.outcome) +
                       "\", which this fault cannot give";
    }
  }
  if (!result.failure && CountEntries("/proc/self/task") != threads) {
    result.failure = "threads left behind";
  }
  if (!result.failure && CountEntries("/proc/self/fd") != fds) {
    result.failure = "descriptors left open";
  }
  return result;
}

}  // namespace brelmox::soak
