// SPDX-License-Identifier: MIT
#include "session/update_session.h"

#include <algorithm>
#include <utility>

#include "image/device_table.h"
#include "image/model_table.h"
#include "protocol/byte_order.h"

namespace brelmox {

// Drives a firmware update by joining a link, a transfer, the chosen image and a table of timers.
// Start and the device tick come from the front end, while replies and write completions enter on
// the link's workers; both meet in the transfer under one mutex. The transfer reaches back through
// the closures of MakeTransferContext to load the image and write packets. Load yields a verdict,
// Report turns it into an event or a queued refusal, and ReportRefusals sends the queue after
// unlocking. Init attaches the link before use, Schedule then follows changes in the timers' work,
// and End stops the link before the members go.
ImageFacts ImageFactsOf(const FirmwareImage& image, const LoadVerdict& verdict,
                        const DeviceIdentity& device) {
  return {.path = image.path,
          .name = image.name,
          .version = std::string(FieldText(image.header.data(), kVersionSlotOffset, kSlotSize)),
          .modelCode = image.modelCode,
          .storedCrc = ReadLe32(image.header.data()),
          .fileLength = verdict.fileLength,
          .payloadSize = image.payloadSize,
          .totalPackets = image.totalPackets,
          .firmwareText = verdict.firmwareText,
          .fits = verdict.fits,
          .deviceModelCode = device.connected ? device.modelCode : 0};
}

TransferImage TransferImageOf(const FirmwareImage& image) {
  TransferImage view;
  // Without a payload the view keeps its default one, while the sizes below are copied all the
  // same.
  if (image.payload) view.payload = *image.payload;
  view.payloadSize = image.payloadSize;
  view.totalPackets = image.totalPackets;
  view.pageSize = image.pageSize;
  view.packetsPerPage = image.packetsPerPage;
  return view;
}

UpdateSession::UpdateSession(UpdateLink& link, const SessionObservers& observers,
                             SessionOptions options)
    : link_(link), timers_(options.timers), transfer_(MakeTransferContext()) {
  if (options.supportLog != nullptr) {
    supportLog_.emplace(*options.supportLog);
    // The log is both kinds of observer, so each cast picks one overload of Add. The stored
    // pointers lead into the optional's own storage: emplacing or resetting supportLog_ later
    // would leave them dangling.
    events_.Add(static_cast<SessionEvents*>(&*supportLog_));
    events_.Add(static_cast<ReportObserver*>(&*supportLog_));
  }
  for (SessionEvents* observer : observers) events_.Add(observer);
  events_.Add(options.observer);
}

// The link's workers call into this object, so End joins them while the mutex, the transfer and
// the observers still exist.
UpdateSession::~UpdateSession() {
  End();
}

void UpdateSession::Init() {
  link_.Attach(*this);
  MutexLock lock(mutex_);
  startEnabled_ = false;
  mode_ = ProtocolMode::kV;
  image_.payload.reset();
  image_.header.fill(0);
  transfer_.ClearActive();
  // Schedule asks TimerHasWork, which takes this same lock, so it has to be released first.
  lock.Unlock();
  Schedule();
}

unsigned UpdateSession::OnWake() {
  using Clock = std::chrono::steady_clock;
  // Schedule stays silent when the earliest due time equals asked_. If this wake-up came too early
  // for a tick, that time is unchanged, and without the reset no further wake-up would be
  // requested.
  asked_.reset();  // the port's one shot has fired
  unsigned ticked = 0;
  // A tick can reach Schedule through UpdateButtons or LinkChanged. The flag turns those calls
  // into no-ops, so the port gets a single request, made after the loop with the final due times.
  waking_ = true;
  for (std::size_t i = 0; i < kTimers.size(); ++i) {
    // Read afresh for each timer, because the tick before it may have taken long, such as a
    // reconnect after a time-out.
    const Clock::time_point now = Clock::now();
    // Converting from milliseconds to the clock's finer unit keeps the fraction in the division
    // below: 50 ms gives a tolerance of 2.5 ms, where whole milliseconds would give 2.
    const Clock::duration period = kTimers[i].period;
    // A toolkit's one-shot timer may fire a little early (Qt's coarse timers by up to 5 %): a
    // timer due within a twentieth of its period ticks now, rather than after a wake-up more.
    if (!due_[i] || now + period / 20 < *due_[i]) continue;
    // Counting from the due time keeps the rhythm free of drift. With a 50 ms period due at 1000,
    // a tick at 1030 is next due at 1050, and an early one at 998 also at 1050. A tick at 1120 is
    // a whole period late, so it restarts from now, at 1170.
    due_[i] = now - *due_[i] >= period ? now + period : *due_[i] + period;
    Tick(kTimers[i].id);
    // Timers 1 and 3 ticking together return 2 + 8 = 10.
    ticked |= 1u << kTimers[i].id;
  }
  waking_ = false;
  if (supportLog_) supportLog_->WriteIfEnded();
  Schedule();
  return ticked;
}

// A tick by hand runs whether or not the timer is due, and leaves an existing due time in place
// unless the timer has no work afterwards.
void UpdateSession::OnTimer(int timerId) {
  waking_ = true;
  Tick(timerId);
  waking_ = false;
  if (supportLog_) supportLog_->WriteIfEnded();
  Schedule();
}

// Answers from the due times the last Schedule left, without asking TimerHasWork again; an unknown
// id gives false.
bool UpdateSession::TimerScheduled(int timerId) const {
  for (std::size_t i = 0; i < kTimers.size(); ++i) {
    if (kTimers[i].id == timerId) return due_[i].has_value();
  }
  return false;
}

// Call it with the mutex free, since TimerHasWork locks it for each timer. The due times are kept
// up even without a port.
void UpdateSession::Schedule() {
  using Clock = std::chrono::steady_clock;
  if (waking_) return;
  const Clock::time_point now = Clock::now();
  std::optional<Clock::time_point> earliest;
  for (std::size_t i = 0; i < kTimers.size(); ++i) {
    if (!TimerHasWork(kTimers[i].id)) {
      // Forgetting the old time makes a timer that gets work again wait a full period from then,
      // rather than tick at once on a stale time.
      due_[i].reset();
      continue;
    }
    // A time already set is kept, so frequent entries can't put a tick off: a watchdog due at 20
    // ms stays due at 20 when Schedule runs again at 15.
    if (!due_[i]) due_[i] = now + kTimers[i].period;
    if (!earliest || *due_[i] < *earliest) earliest = due_[i];
  }
  // Two empty optionals compare equal too, so a sleeping port isn't told to sleep again.
  if (timers_ == nullptr || earliest == asked_) return;
  asked_ = earliest;
  if (!earliest) {
    timers_->Sleep();
    return;
  }
  // Rounds up, so 19.2 ms asks for 20 and the wake-up isn't requested ahead of its due time.
  const auto delay = std::chrono::ceil<std::chrono::milliseconds>(*earliest - now);
  // A slow tick can leave the earliest time in the past; -7 ms becomes 0, a wake-up as soon as
  // possible.
  timers_->WakeAfter(std::max(delay, std::chrono::milliseconds(0)));
}

// Each case takes the lock for itself, because the link calls in the other two must run without
// it: the link's hooks, such as OnLinkOpened and OnLinkClosing, lock it themselves.
void UpdateSession::Tick(int timerId) {
  switch (timerId) {
    case kProgressTimer: {
      MutexLock lock(mutex_);
      transfer_.ProgressTick();
      return;
    }
    case kWatchdogTimer: {
      bool gaveUp = false;
      {
        MutexLock lock(mutex_);
        gaveUp = transfer_.WatchdogTick();
        // From the moment the transfer gave up, a late write completion or reply would build
        // another packet and mark the bar as changed: the link's events end here, in the
        // same step, not only once the close below begins.
        if (gaveUp) linkEventsAccepted_ = false;
      }
      // Closing waits for the workers, which may be waiting for the lock: never hold it here.
      if (gaveUp) link_.ReconnectAfterTimeout();
      return;
    }
    case kDeviceTimer:
      link_.PollDevice();
      // Follows the poll so that a refresh requested during it is served in this same tick.
      UpdateButtons();
      return;
    default:
      return;
  }
}

void UpdateSession::OnStartClicked() {
  // The log opens before the transfer starts, so that it hears the events which the start itself
  // raises.
  if (supportLog_) supportLog_->Begin();
  {
    MutexLock lock(mutex_);
    transfer_.OnStartClicked();
  }
  // The transfer reloads the image inside OnStartClicked, and a refusal from that load is still
  // waiting in the queue here.
  ReportRefusals();
  if (supportLog_) DescribeLoggedUpdate();
  Schedule();
}

void UpdateSession::DescribeLoggedUpdate() {
  if (!supportLog_->Began()) {
    supportLog_->Abandon();
    return;
  }
  // Snapshot locks the mutex itself, which is why OnStartClicked calls this only after its own
  // locked block.
  const SessionSnapshot snapshot = Snapshot();
  supportLog_->Describe(FactsOf(snapshot, link_.Place()));
}

// The answer can be out of date once the lock is released; the Select methods therefore test again
// under the lock they load with.
bool UpdateSession::Updating() const {
  MutexLock lock(mutex_);
  return transfer_.State().updating;
}

bool UpdateSession::SelectImageFile(const std::string& path) {
  {
    MutexLock lock(mutex_);
    if (transfer_.State().updating) return false;
    // Load prefers a refused length, then kept bytes, then the path. Both leftovers of an earlier
    // choice must go, or they would be used instead of this file.
    keptFile_.reset();
    refusedLength_.reset();
    image_.path = path;
    Report(Load());
  }
  ReportRefusals();
  Schedule();
  // True means that the choice was taken, not that the image loaded or fits; a refusal is told by
  // its event.
  return true;
}

bool UpdateSession::SelectImageBytes(const std::string& name, std::span<const std::uint8_t> bytes) {
  {
    MutexLock lock(mutex_);
    if (transfer_.State().updating) return false;
    // The bytes are copied, so the caller's buffer may go after the call. The name is stored as
    // the path but isn't opened while kept bytes exist.
    keptFile_.emplace(bytes.begin(), bytes.end());
    refusedLength_.reset();
    image_.path = name;
    Report(Load());
  }
  ReportRefusals();
  Schedule();
  return true;
}

bool UpdateSession::OfferImageLength(const std::string& name, std::uint64_t length) {
  {
    MutexLock lock(mutex_);
    if (transfer_.State().updating) return false;
    const std::optional<LoadVerdict> refused = RefuseByLength(image_, length);
    // An accepted length leaves keptFile_ and refusedLength_ as they were; the Select call that
    // follows replaces them.
    if (!refused) return true;
    // The refused file is the chosen one now; it has no bytes to load.
    image_.path = name;
    keptFile_.reset();
    refusedLength_ = length;
    Report(*refused);
  }
  ReportRefusals();
  Schedule();
  return false;
}

void UpdateSession::OnDeviceChange(const DeviceNotice& notice) {
  // Called without the lock, as a removal may close the link, and OnLinkClosing takes it.
  link_.OnDeviceChange(notice);
  Schedule();
}

void UpdateSession::UpdateButtons() {
  // The request is taken before the state is read. One that a worker makes during the refresh sets
  // the flag again and is served by a later tick.
  if (!refresh_.TakeIfSet()) return;
  MutexLock lock(mutex_);
  ButtonStates buttons;
  buttons.updating = transfer_.State().updating;
  if (!buttons.updating) {
    if (link_.Connected()) {
      const DeviceIdentity device = Identity();
      image_.compatible = MatchImage(image_, device, mode_);
      // Says that a device was there to match against, not that the image fits it; the fit goes
      // into start.
      buttons.matched = true;
      buttons.firmwareText = image_.firmwareText;
      buttons.start = image_.compatible && !HoldsNoFirmware();
      // A misfit needs a loaded image with content: with nothing loaded, or with an empty payload,
      // no mismatch is named.
      if (image_.payload && !image_.compatible && !HoldsNoFirmware()) {
        buttons.misfit = ButtonStates::Misfit{image_.name, device.product};
      }
    }
    buttons.about = true;
    buttons.browse = true;
  }
  // Start keeps the state it had when the link is not connected.
  if (buttons.updating || buttons.matched) startEnabled_ = buttons.start;
  // Sent with the lock held, so an observer must not call Snapshot or Updating from this event:
  // both take the lock.
  events_.OnButtons(buttons);
  lock.Unlock();
  Schedule();
}

void UpdateSession::OnClose() {
  link_.OnClose();
}

void UpdateSession::End() {
  {
    MutexLock lock(mutex_);
    linkEventsAccepted_ = false;
  }
  link_.End();
  // The link is closed: nothing more comes into the log.
  if (supportLog_) supportLog_->WriteUnfinished();
  // Cleared directly rather than through Schedule, which would set a time again for a timer that
  // still has work, such as a pending refresh.
  due_ = {};
  // A second End finds asked_ empty and leaves the port alone.
  if (timers_ != nullptr && asked_) timers_->Sleep();
  asked_.reset();
}

SessionSnapshot UpdateSession::Snapshot() const {
  MutexLock lock(mutex_);
  const TransferState& s = transfer_.State();
  SessionSnapshot snap;
  snap.updating = s.updating;
  snap.active = s.active;
  snap.stage = s.stage;
  snap.phase = s.phase;
  snap.packetIndex = s.packetIndex;
  snap.totalPackets = image_.totalPackets;
  snap.payloadSize = image_.payloadSize;
  snap.protocolMode = mode_;
  snap.outcome = s.outcome;
  snap.connected = link_.Connected();
  snap.startEnabled = startEnabled_;
  // Read from the copy made at open, not from the link: the link's strings change on the window
  // thread without this lock, and Snapshot may run on another.
  snap.product = device_.product;
  snap.manufacturer = device_.manufacturer;
  snap.devicePath = device_.path;
  snap.deviceModelCode = deviceModelCode_;
  snap.imagePath = image_.path;
  snap.imageName = image_.name;
  snap.imageModelCode = image_.modelCode;
  snap.imageVersion = FieldText(image_.header.data(), kVersionSlotOffset, kSlotSize);
  snap.imageCrc = ReadLe32(image_.header.data());
  snap.compatible = image_.compatible;
  return snap;
}

bool UpdateSession::TimerHasWork(int timerId) const {
  MutexLock lock(mutex_);
  const TransferState& s = transfer_.State();
  switch (timerId) {
    case kProgressTimer:
      // Progress still pending when the transfer stops updating keeps the timer alive for one more
      // tick, so the last value gets shown.
      return s.progressDirty || s.updating;
    case kWatchdogTimer:
      return s.watchdogArmed;
    case kDeviceTimer:
      // A pending refresh is work by itself, so the buttons are updated even for a link that needs
      // no polling.
      return link_.NeedsPolling() || refresh_.IsSet();
    default:
      return false;
  }
}

LoadVerdict UpdateSession::Load() {
  const DeviceIdentity device = Identity();
  const LoadContext context{mode_, device};
  // Dereferenced without a test: refusedLength_ is set only from a length that RefuseByLength has
  // just refused, and this relies on it refusing that length again.
  if (refusedLength_) return *RefuseByLength(image_, *refusedLength_);
  if (keptFile_) return LoadImageBytes(image_, *keptFile_, context);
  return LoadImageFile(image_, context);
}

void UpdateSession::Report(const LoadVerdict& verdict) {
  switch (verdict.kind) {
    case LoadVerdict::Kind::kUnopened:
      return;
    case LoadVerdict::Kind::kRefused:
      refusals_.push_back(RefusalFactsOf(image_.path, verdict));
      return;
    case LoadVerdict::Kind::kLoaded:
      if (HoldsNoFirmware()) {
        // The loadImage closure returns this flag to the transfer, so clearing it tells Start that
        // there is nothing to send.
        image_.compatible = false;
        LoadVerdict refused = verdict;
        refused.kind = LoadVerdict::Kind::kRefused;
        refused.reason = ImageRefusal::kNoFirmware;
        refusals_.push_back(RefusalFactsOf(image_.path, refused));
        refresh_.Set();  // Start goes off at the next refresh
        return;
      }
      events_.OnImageLoaded(ImageFactsOf(image_, verdict, Identity()));
      refresh_.Set();
      return;
  }
}

void UpdateSession::ReportRefusals() {
  std::vector<ImageRefusalFacts> refusals;
  {
    MutexLock lock(mutex_);
    // Emptying the queue before any observer runs means that a call re-entering from a modal box
    // finds nothing, and no refusal is reported twice.
    refusals = std::exchange(refusals_, {});
  }
  for (const ImageRefusalFacts& refusal : refusals) events_.OnImageRefused(refusal);
}

// The device as the loader and the model match see it. Window thread: the link's strings
// change only there.
DeviceIdentity UpdateSession::Identity() const {
  const LinkIdentity& link = link_.Identity();
  return DeviceIdentity{link_.Connected(), link.product,
                        ModelCodeForDevice(link.product, link.manufacturer)};
}

// Runs in the constructor's initialiser list. The closures capture only the session pointer and
// read its members when called, not here.
TransferContext UpdateSession::MakeTransferContext() {
  TransferContext c;
  c.events = this;
  // The transfer calls these under the lock that guards it.
  c.loadImage = [this]() REQUIRES(mutex_) {
    Report(Load());
    return image_.compatible;
  };
  c.image = [this]() REQUIRES(mutex_) { return TransferImageOf(image_); };
  c.mode = [this]() REQUIRES(mutex_) { return mode_; };
  c.connected = [this] { return link_.Connected(); };
  c.agencyMode = [this]() REQUIRES(mutex_) { return device_.product == kAgencyProduct; };
  c.write = [this](const std::uint8_t* report, std::uint8_t length) {
    if (events_.SeesReports()) {
      // Reported before the write, so observers see a packet ahead of the reply it brings.
      events_.OnReport(ReportObserver::Direction::kOut, {report, length},
                       std::chrono::steady_clock::now());
    }
    link_.Write(report, length);
  };
  return c;
}

void UpdateSession::OnLinkOpened(const LinkIdentity& device) {
  MutexLock lock(mutex_);
  linkEventsAccepted_ = true;
  device_ = device;
  // Set under the same lock as the strings, so a snapshot can't pair one device's name with
  // another's model code.
  deviceModelCode_ = ModelCodeForDevice(device.product, device.manufacturer);
}

void UpdateSession::OnLinkClosing() {
  MutexLock lock(mutex_);
  linkEventsAccepted_ = false;
}

// The link's workers enter here. Events of a link whose close has begun are dropped.
void UpdateSession::OnLinkReport(std::span<const std::uint8_t, kReportSize> report) {
  MutexLock lock(mutex_);
  if (!linkEventsAccepted_) return;
  if (events_.SeesReports()) {
    // Reported before the transfer handles it, so a packet written in answer comes after its reply
    // in the log. Dropped reports aren't shown to observers.
    events_.OnReport(ReportObserver::Direction::kIn, report, std::chrono::steady_clock::now());
  }
  transfer_.OnReply(report);
}

void UpdateSession::OnLinkWriteComplete() {
  MutexLock lock(mutex_);
  if (!linkEventsAccepted_) return;
  transfer_.OnWriteComplete();
}

// Any thread: the request is one atomic flag. What may start decides the buttons: the next
// device tick refreshes them.
void UpdateSession::OnStartableChanged() {
  refresh_.Set();
  events_.OnStartableChanged();
}

// A link that is still connected tells "gone" only for its device's removal, right before it
// closes; while there is no device every poll tells it again.
void UpdateSession::OnDeviceGone() {
  if (link_.Connected()) {
    // The lock ends with this block, and the observers below are told without it.
    MutexLock lock(mutex_);
    transfer_.MarkDeviceGone();
  }
  events_.OnDeviceGone();
}

void UpdateSession::LinkChanged() {
  Schedule();
}

void UpdateSession::OnTransferStatus(TransferStatus status) {
  events_.OnTransferStatus(status);
  // The status itself goes out first, so an observer hears it before the end of the update that it
  // implies.
  if (status == TransferStatus::kSucceeded) events_.OnUpdateEnded(TransferOutcome::kSucceeded);
  if (status == TransferStatus::kTimedOut) events_.OnUpdateEnded(TransferOutcome::kTimedOut);
}

// Observers are called in the order they were added. Both lists are filled only in the session's
// constructor, which lets workers and the window thread walk them without a lock of their own.
void UpdateSession::Observers::OnTransferStatus(TransferStatus status) {
  for (SessionEvents* e : events_) e->OnTransferStatus(status);
}
void UpdateSession::Observers::OnTransferProgress(std::uint16_t packetsSent,
                                                  std::uint16_t totalPackets) {
  for (SessionEvents* e : events_) e->OnTransferProgress(packetsSent, totalPackets);
}
void UpdateSession::Observers::OnProgressFull() {
  for (SessionEvents* e : events_) e->OnProgressFull();
}
void UpdateSession::Observers::OnStartableChanged() {
  for (SessionEvents* e : events_) e->OnStartableChanged();
}
void UpdateSession::Observers::OnDeviceConnected(const LinkIdentity& device) {
  for (SessionEvents* e : events_) e->OnDeviceConnected(device);
}
void UpdateSession::Observers::OnDeviceGone() {
  for (SessionEvents* e : events_) e->OnDeviceGone();
}
void UpdateSession::Observers::OnImageLoaded(const ImageFacts& image) {
  for (SessionEvents* e : events_) e->OnImageLoaded(image);
}
void UpdateSession::Observers::OnImageRefused(const ImageRefusalFacts& refusal) {
  for (SessionEvents* e : events_) e->OnImageRefused(refusal);
}
void UpdateSession::Observers::OnButtons(const ButtonStates& buttons) {
  for (SessionEvents* e : events_) e->OnButtons(buttons);
}
void UpdateSession::Observers::OnUpdateEnded(TransferOutcome outcome) {
  for (SessionEvents* e : events_) e->OnUpdateEnded(outcome);
}
// The span views the caller's buffer, so an observer that wants the bytes after the call has to
// copy them.
void UpdateSession::Observers::OnReport(Direction direction, std::span<const std::uint8_t> report,
                                        std::chrono::steady_clock::time_point when) {
  for (ReportObserver* r : reports_) r->OnReport(direction, report, when);
}

}  // namespace brelmox
