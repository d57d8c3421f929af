// SPDX-License-Identifier: MIT
#pragma once
// The update session: one device's link, its presence on the bus, the chosen image, the transfer
// with its watchdog, the button rules and the schedule of its timers. Every front end drives one
// per device (the dialogs through their shell, the command-line tool and the page directly) and
// hears what happens as typed events (session/session_events.h), handed to the observers it is
// given; time reaches it only as the wake-ups it asks its front end for (TimerPort), or as ticks
// a test hands it.
//
// Threads. Every operation below runs on the front end's window thread, except Snapshot and
// TimerHasWork, which any thread may call. The link's workers enter the transfer directly
// (replies and write completions) rather than through the window's message queue: a page turn
// then costs one lock instead of two thread switches. The transfer's entry points and everything
// they share (transfer state, packet buffers, the image record, the protocol mode) are
// serialised by that one lock, with these rules:
//  - It is never held while the link is closed, so a worker never waits for the window thread
//    (Close waits for the workers).
//  - Nothing from a closed link reaches the transfer: under the lock, before every close (device
//    removed, window closed, watchdog time-out; the watchdog in the very step in which it gives
//    up), the link's events stop being accepted, and only a successful open accepts them again,
//    before its new workers start. A worker that was waiting for the lock meanwhile drops its
//    event.
//  - It is never held while a refusal is reported, so a front end whose modal message box keeps
//    delivering timer ticks can enter again.
// The button-refresh request is one atomic flag. On the page every entry runs on its one thread
// and the lock is never contended.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hid/thread_safety.h"
#include "hid/update_link.h"
#include "image/firmware_image.h"
#include "protocol/protocol_mode.h"
#include "protocol/transfer.h"
#include "session/refresh_request.h"
#include "session/report_observer.h"
#include "session/session_events.h"
#include "session/support_log.h"

namespace brelmox {

// Who hears the session's events, in this order. Not owned; each must outlive the session.
using SessionObservers = std::vector<SessionEvents*>;

// What a front end does for the session's time, with its toolkit's one-shot timer (a QTimer
// single shot, SetTimer used once, the page's setTimeout, the tool's wait): the session says
// when it is next due, and the front end calls UpdateSession::OnWake then. Window thread.
class TimerPort {
 public:
  virtual ~TimerPort() = default;
  // Calls OnWake once, `delay` from now, in place of any wake-up asked for before.
  virtual void WakeAfter(std::chrono::milliseconds delay) = 0;
  // Nothing is due: the wake-up asked for before is cancelled, and the session sleeps until an
  // entry point (Start, a file, the device) gives it work.
  virtual void Sleep() = 0;
};

// What a session may be given besides its link and its observers. Optional; not owned; each
// must outlive the session.
struct SessionOptions {
  // Sees every report that crosses the link. Costs nothing when null.
  ReportObserver* observer = nullptr;
  // Where the session keeps a log of each update Start begins (session/support_log.h). The log
  // hears the session's events and reports before every other observer.
  SupportLogStore* supportLog = nullptr;
  // The front end's one-shot timer. Null: the owner ticks the timers by hand (OnTimer).
  TimerPort* timers = nullptr;
};

// One of the session's timers: its number and period.
struct TimerSpec {
  int id;
  std::chrono::milliseconds period;
};

// A consistent copy of what front ends and tests may show or check, taken under the lock.
struct SessionSnapshot {
  // Transfer.
  bool updating = false;
  bool active = false;
  TransferStage stage = TransferStage::kIdle;
  TransferPhase phase = TransferPhase::kHeader;
  std::uint16_t packetIndex = 0;
  std::uint16_t totalPackets = 0;
  std::uint32_t payloadSize = 0;
  ProtocolMode protocolMode = ProtocolMode::kV;
  TransferOutcome outcome = TransferOutcome::kNone;  // of the last transfer begun
  // Device link.
  bool connected = false;
  bool startEnabled = false;  // as the last button refresh left Start
  std::string product;        // upper-cased HID product string of the last device opened
  std::string manufacturer;   // upper-cased HID manufacturer string of the last device opened
  std::string devicePath;
  ModelCode deviceModelCode = 0;  // of the last device opened
  // Image.
  std::string imagePath;  // the file last chosen
  std::string imageName;  // the upper-cased model name of the last match
  std::uint32_t imageModelCode = 0;
  std::string imageVersion;    // the header's version text
  std::uint32_t imageCrc = 0;  // the file's stored CRC
  bool compatible = false;
};

// The image record as the transfer reads it.
TransferImage TransferImageOf(const FirmwareImage& image);

class UpdateSession final : LinkEvents, TransferEvents {
 public:
  // Timer numbers and periods the front end runs from Init on.
  static constexpr int kProgressTimer = 1;
  static constexpr int kWatchdogTimer = 2;
  static constexpr int kDeviceTimer = 3;
  static constexpr std::chrono::milliseconds kProgressPeriod{50};
  static constexpr std::chrono::milliseconds kWatchdogPeriod{20};
  static constexpr std::chrono::milliseconds kDevicePeriod{100};
  // The three timers, in the order they start.
  static constexpr std::array<TimerSpec, 3> kTimers{{
      {kProgressTimer, kProgressPeriod},
      {kWatchdogTimer, kWatchdogPeriod},
      {kDeviceTimer, kDevicePeriod},
  }};
  // The progress bar's range where a front end has no bar of its own to take it from.
  static constexpr int kDefaultProgressRange = 100;

  // `link` is not owned and must outlive the session; null observers are passed over.
  UpdateSession(UpdateLink& link, const SessionObservers& observers, SessionOptions options = {});
  // Ends the session (End) if the front end has not.
  ~UpdateSession();

  UpdateSession(const UpdateSession&) = delete;
  UpdateSession& operator=(const UpdateSession&) = delete;

  // The window's initialisation: attaches the link, turns Start off, sets the protocol mode to
  // 'V', drops any image and clears the transfer's `active`. No device is looked for here: the
  // first device-timer tick does that.
  void Init();

  // The timer port's wake-up: every timer that is due (or all but due) ticks, in the table's
  // order, and is due again a period later (one that fell behind by a whole period or more does not
  // catch up in a burst: a burst of watchdog ticks would end a healthy update). Returns the timers
  // that ticked, as bits (1 << id).
  unsigned OnWake();
  // One tick of a timer by hand (tests, and a front end's own timer message): 1 the progress,
  // 2 the watchdog (which after a time-out closes the link, lets it settle and reconnects), 3
  // the device poll and then UpdateButtons. Other ids are ignored. Then the support log of an
  // update that has ended is kept.
  void OnTimer(int timerId);
  // Whether a timer is due at some time now (it has work); window thread.
  bool TimerScheduled(int timerId) const;

  // The Start button: reloads the chosen image and begins a transfer when it fits the connected
  // device. A refusal is reported after the lock is released.
  void OnStartClicked();

  // Whether a transfer runs: Browse, About and a new file are refused meanwhile.
  bool Updating() const;
  // Chooses a file by its path (the dialogs and the command-line tool): stores the path and
  // loads it; Start reads it afresh. False, loading nothing, while an update runs.
  bool SelectImageFile(const std::string& path);
  // Chooses a file by its bytes, kept whole (the page, which cannot read a file again): Start
  // loads the kept bytes afresh. False, loading nothing, while an update runs.
  bool SelectImageBytes(const std::string& name, std::span<const std::uint8_t> bytes);
  // Before reading a file whose length is known: false when it is not to be read (an update
  // runs, or its length alone is refused, which is then reported).
  bool OfferImageLength(const std::string& name, std::uint64_t length);

  // A device notice received by the window (removal of the open device closes the link).
  void OnDeviceChange(const DeviceNotice& notice);
  // After a link that learns of devices by events of its own (the page's) took such news
  // outside the session's entry points (no device found, the device removed): the timers are
  // scheduled afresh.
  void LinkChanged();
  // The last step of every device tick, and of the page's open: once a refresh was requested,
  // the buttons as they now stand (OnButtons), the model matched afresh for a connected device.
  void UpdateButtons();

  // The close box: closes the link if it is connected and lets it settle. The front end then
  // ends its window.
  void OnClose();
  // However the window ends: closes the link for good and joins its workers, then keeps the
  // support log of an update still open. Idempotent.
  void End();

  // Any thread.
  SessionSnapshot Snapshot() const;
  // Whether a tick of this timer would do anything now: timer 1 while a progress is pending or
  // a transfer is updating, timer 2 while the watchdog is armed, timer 3 while the link needs
  // polling or a button refresh is pending. A timer without work is not scheduled.
  bool TimerHasWork(int timerId) const;

 private:
  void Tick(int timerId);
  // After every entry point on the window thread: each timer with work is due (a period from
  // now when it was not), one without is not, and the port is told of the earliest.
  void Schedule();
  // After Start: what the logged update runs on, or the log dropped when none began.
  void DescribeLoggedUpdate();
  // The image's source for every load: the file at the record's path, or bytes kept whole.
  LoadVerdict Load() REQUIRES(mutex_);
  // A verdict into events: a loaded image now, a refusal once the lock is released.
  void Report(const LoadVerdict& verdict) REQUIRES(mutex_);
  void ReportRefusals();
  // The record holds an image the loader read as 0 pages: nothing can be sent from it. (Before
  // any load there is no payload at all, and Start follows the model match alone.)
  bool HoldsNoFirmware() const REQUIRES(mutex_) {
    return image_.payload && image_.payload->empty();
  }
  DeviceIdentity Identity() const;
  TransferContext MakeTransferContext();

  // LinkEvents: the link's hooks on the window thread, its reports on its workers.
  void OnLinkOpened(const LinkIdentity& device) override;
  void OnLinkClosing() override;
  void OnLinkReport(std::span<const std::uint8_t, kReportSize> report) override;
  void OnLinkWriteComplete() override;
  // PresenceEvents and TransferEvents reach the observers.
  void OnDeviceConnected(const LinkIdentity& device) override { events_.OnDeviceConnected(device); }
  void OnDeviceGone() override;
  void OnStartableChanged() override;
  void OnTransferStatus(TransferStatus status) override;
  void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override {
    events_.OnTransferProgress(packetsSent, totalPackets);
  }
  void OnProgressFull() override { events_.OnProgressFull(); }

  // Every event to every observer, in their order; every report to every report observer.
  class Observers final : public SessionEvents, public ReportObserver {
   public:
    void Add(SessionEvents* events) {
      if (events != nullptr) events_.push_back(events);
    }
    void Add(ReportObserver* reports) {
      if (reports != nullptr) reports_.push_back(reports);
    }
    bool SeesReports() const { return !reports_.empty(); }

    void OnTransferStatus(TransferStatus status) override;
    void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override;
    void OnProgressFull() override;
    void OnStartableChanged() override;
    void OnDeviceConnected(const LinkIdentity& device) override;
    void OnDeviceGone() override;
    void OnImageLoaded(const ImageFacts& image) override;
    void OnImageRefused(const ImageRefusalFacts& refusal) override;
    void OnButtons(const ButtonStates& buttons) override;
    void OnUpdateEnded(TransferOutcome outcome) override;
    void OnReport(Direction direction, std::span<const std::uint8_t> report,
                  std::chrono::steady_clock::time_point when) override;

   private:
    std::vector<SessionEvents*> events_;
    std::vector<ReportObserver*> reports_;
  };

  UpdateLink& link_;
  std::optional<SupportLog> supportLog_;  // the first observer, when there is a store
  Observers events_;
  TimerPort* const timers_;
  // The schedule, on the window thread only: when each timer of kTimers is next due, the
  // wake-up last asked of the port, and whether a wake-up's ticks run (Schedule waits for their
  // end).
  std::array<std::optional<std::chrono::steady_clock::time_point>, kTimers.size()> due_{};
  std::optional<std::chrono::steady_clock::time_point> asked_;
  bool waking_ = false;

  // Serialises the transfer's entry points and guards everything below it that they share.
  // Never held across the link's close nor while a refusal is reported.
  mutable Mutex mutex_;
  // false from the start of each close to the next open
  bool linkEventsAccepted_ GUARDED_BY(mutex_) = false;
  RefreshRequest refresh_;                        // atomic by itself
  bool startEnabled_ GUARDED_BY(mutex_) = false;  // as the last button refresh left Start
  ProtocolMode mode_ GUARDED_BY(mutex_) = ProtocolMode::kV;
  FirmwareImage image_ GUARDED_BY(mutex_);
  // The chosen file's bytes when they were handed over whole; otherwise the file is read.
  std::optional<std::vector<std::uint8_t>> keptFile_ GUARDED_BY(mutex_);
  // The length of a chosen file that was refused by its length alone, before its bytes were
  // read: every load refuses it again, for the same reason.
  std::optional<std::uint64_t> refusedLength_ GUARDED_BY(mutex_);
  std::vector<ImageRefusalFacts> refusals_ GUARDED_BY(mutex_);  // not yet reported
  LinkIdentity device_ GUARDED_BY(mutex_);  // a copy of the link's identity at each open
  ModelCode deviceModelCode_ GUARDED_BY(mutex_) = 0;
  UpdateTransfer transfer_ GUARDED_BY(mutex_);
};

}  // namespace brelmox
