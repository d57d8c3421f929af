// SPDX-License-Identifier: MIT
#include "ui/main_dialog_logic.h"

#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "hid/device_presence.h"
#include "hid/thread_safety.h"
#include "hid/usb_hid_device.h"
#include "image/device_table.h"
#include "image/firmware_image.h"
#include "protocol/byte_order.h"
#include "protocol/transfer.h"
#include "res/maker.h"
#include "ui/event_view.h"
#include "ui/instruction_text.h"
#include "ui/status_texts.h"

namespace brelmox {
namespace {

// The window as the image loader sees it while the lock is held: texts pass straight through
// (front ends post them), message boxes wait until the lock has been released, because a modal
// box keeps delivering timer ticks to the same thread.
class DeferredMessageWindow final : public WindowPort {
 public:
  explicit DeferredMessageWindow(WindowPort& window) : window_(window) {}
  void SetControlText(int controlId, std::string_view text) override {
    window_.SetControlText(controlId, text);
  }
  void EnableControl(int controlId, bool enabled) override {
    window_.EnableControl(controlId, enabled);
  }
  void SetProgress(int position) override { window_.SetProgress(position); }
  void ShowMessage(std::string_view text) override { pending_.emplace_back(text); }
  std::vector<std::string> TakePending() { return std::exchange(pending_, {}); }

 private:
  WindowPort& window_;
  std::vector<std::string> pending_;
};

}  // namespace

void ShowLoadVerdict(const LoadVerdict& verdict, const FirmwareImage& image, WindowPort& window,
                     RefreshRequest& refreshButtons) {
  switch (verdict.kind) {
    case LoadVerdict::Kind::kUnopened:
      return;
    case LoadVerdict::Kind::kRefused:
      window.ShowMessage(verdict.refusal);
      return;
    case LoadVerdict::Kind::kLoaded:
      window.SetControlText(control::kFirmwareText, verdict.firmwareText);
      window.SetControlText(control::kPathBox, image.path);
      refreshButtons.Set();
      return;
  }
}

TransferImage TransferImageOf(const FirmwareImage& image) {
  TransferImage view;
  if (image.payload) view.payload = *image.payload;
  view.payloadSize = image.payloadSize;
  view.totalPackets = image.totalPackets;
  view.pageSize = image.pageSize;
  view.packetsPerPage = image.packetsPerPage;
  return view;
}

void ShowInitialTexts(WindowPort& window) {
  const std::pair<int, std::string_view> texts[] = {
      {control::kDeviceLabel, "Device Infor:"},
      {control::kDeviceText, status_text::kDisconnect},
      {control::kFirmwareLabel, "Firmware Infor:"},
      {control::kFirmwareText, ""},
      {control::kFileLabel, "Firmware:"},
      {control::kBrowse, "Browse"},
      {control::kStart, "Start"},
      {control::kAbout, "About"},
      {control::kInstructions, kInstructionText},
      {control::kUpdateHint, "Please get latest update at:"},
      {control::kWebLink, maker::kWebAddress},
  };
  for (const auto& [id, text] : texts) window.SetControlText(id, text);
}

bool RefreshButtons(WindowPort& window, bool updating, const DeviceIdentity& device,
                    FirmwareImage& image, ProtocolMode& mode) {
  if (updating) {
    window.EnableControl(control::kStart, false);
    window.EnableControl(control::kAbout, false);
    window.EnableControl(control::kBrowse, false);
    return false;
  }
  bool startEnabled = false;
  if (device.connected) {
    image.compatible = MatchImage(image, device, mode);
    window.SetControlText(control::kFirmwareText, image.firmwareText);
    startEnabled = image.compatible;
    window.EnableControl(control::kStart, image.compatible);
  }
  window.EnableControl(control::kAbout, true);
  window.EnableControl(control::kBrowse, true);
  return startEnabled;
}

// The core's events reach the window's view first, then the front end's own listeners.
class MainDialogLogic::Impl final : TransferEvents, PresenceEvents {
 public:
  Impl(HidPlatform& platform, WindowPort& window, DeviceNoticeReceiver& notices,
       MainDialogOptions options)
      : window_(window),
        platform_(platform),
        sleep_(options.sleep ? std::move(options.sleep) : DefaultSleep),
        observer_(options.observer),
        transferListener_(options.transferEvents),
        presenceListener_(options.presenceEvents),
        view_(window, refresh_),
        deferred_(window),
        link_(platform),
        presence_(link_, *this, notices, sleep_),
        transfer_(MakeTransferContext()) {
    presence_.onLinkClosing = [this] {
      MutexLock lock(mutex_);
      linkEventsAccepted_ = false;
    };
    presence_.onLinkOpened = [this] {
      MutexLock lock(mutex_);
      linkEventsAccepted_ = true;
      product_ = link_.Identity().product;
      manufacturer_ = link_.Identity().manufacturer;
      devicePath_ = link_.Identity().path;
    };
  }

  ~Impl() { EndDialog(); }

  void OnInitDialog(int progressRange) {
    ShowInitialTexts(window_);
    // The link is closed here, so its callbacks may be set.
    link_.SetTarget(kUpdaterVendorId, kUpdaterProductId);
    link_.SetCallbacks(&Impl::OnLinkRead, &Impl::OnLinkWriteComplete, this);
    window_.EnableControl(control::kStart, false);
    MutexLock lock(mutex_);
    startEnabled_ = false;
    view_.SetProgressRange(progressRange);
    mode_ = ProtocolMode::kV;
    image_.payload.reset();
    image_.header.fill(0);
    transfer_.ClearActive();
  }

  void OnTimer(int timerId) {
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
        if (gaveUp) presence_.ReconnectAfterTimeout();
        return;
      }
      case kDeviceTimer:
        presence_.PollDevice();
        UpdateButtons();
        return;
      default:
        return;
    }
  }

  void OnStartClicked() {
    {
      MutexLock lock(mutex_);
      transfer_.OnStartClicked();
    }
    ShowDeferredMessages();
  }

  bool Updating() const {
    MutexLock lock(mutex_);
    return transfer_.State().updating;
  }

  bool SelectImageFile(const std::string& path) {
    {
      MutexLock lock(mutex_);
      if (transfer_.State().updating) return false;
      const DeviceIdentity device = Identity();
      ShowLoadVerdict(brelmox::SelectImageFile(image_, path, LoadContextFor(device)), image_,
                      deferred_, refresh_);
    }
    ShowDeferredMessages();
    return true;
  }

  void OnDeviceChange(const DeviceNotice& notice) {
    const bool wasConnected = link_.Connected();
    presence_.OnDeviceChange(notice);
    if (wasConnected && !link_.Connected()) {
      MutexLock lock(mutex_);
      transfer_.MarkDeviceGone();
    }
  }

  void OnClose() { presence_.OnClose(); }

  void EndDialog() {
    {
      MutexLock lock(mutex_);
      linkEventsAccepted_ = false;
    }
    link_.Close();
    // No notice may reach the front end's receiver once the dialog has ended.
    platform_.RegisterDeviceNotices(nullptr);
  }

  MainDialogSnapshot Snapshot() const {
    MutexLock lock(mutex_);
    const TransferState& s = transfer_.State();
    MainDialogSnapshot snap;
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
    snap.product = product_;
    snap.manufacturer = manufacturer_;
    snap.devicePath = devicePath_;
    snap.imagePath = image_.path;
    snap.imageName = image_.name;
    snap.imageModelCode = image_.modelCode;
    snap.imageVersion = FieldText(image_.header.data(), kVersionSlotOffset, kSlotSize);
    snap.imageCrc = ReadLe32(image_.header.data());
    snap.compatible = image_.compatible;
    return snap;
  }

 private:
  static void DefaultSleep(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
  }

  // The link's workers enter here. Events of a link whose Close has begun are dropped.
  static void OnLinkRead(const std::uint8_t* report, void* user) {
    auto* self = static_cast<Impl*>(user);
    MutexLock lock(self->mutex_);
    if (!self->linkEventsAccepted_) return;
    const std::span<const std::uint8_t, kReportSize> bytes(report, kReportSize);
    if (self->observer_ != nullptr) {
      self->observer_->OnReport(ReportObserver::Direction::kIn, bytes,
                                std::chrono::steady_clock::now());
    }
    self->transfer_.OnReply(bytes);
  }

  static void OnLinkWriteComplete(void* user) {
    auto* self = static_cast<Impl*>(user);
    MutexLock lock(self->mutex_);
    if (!self->linkEventsAccepted_) return;
    self->transfer_.OnWriteComplete();
  }

  TransferContext MakeTransferContext() {
    TransferContext c;
    c.events = this;
    // The transfer calls these under the lock that guards it.
    c.loadImage = [this]() REQUIRES(mutex_) {
      const DeviceIdentity device = Identity();
      ShowLoadVerdict(LoadImageFile(image_, LoadContextFor(device)), image_, deferred_, refresh_);
      return image_.compatible;
    };
    c.image = [this]() REQUIRES(mutex_) { return TransferImageOf(image_); };
    c.mode = [this]() REQUIRES(mutex_) { return mode_; };
    c.connected = [this] { return link_.Connected(); };
    c.agencyMode = [this]() REQUIRES(mutex_) { return product_ == kAgencyProduct; };
    c.write = [this](const std::uint8_t* report, std::uint8_t length) {
      if (observer_ != nullptr) {
        observer_->OnReport(ReportObserver::Direction::kOut, {report, length},
                            std::chrono::steady_clock::now());
      }
      link_.Write(report, length);
    };
    return c;
  }

  // The device as the loader and the model match see it. Window thread: the link's strings
  // change only there.
  DeviceIdentity Identity() const {
    return DeviceIdentity{link_.Connected(), link_.Identity().product, link_.Identity().modelCode};
  }

  LoadContext LoadContextFor(const DeviceIdentity& device) { return LoadContext{mode_, device}; }

  // The last step of every device-timer tick.
  void UpdateButtons() {
    if (!refresh_.TakeIfSet()) return;
    MutexLock lock(mutex_);
    const bool updating = transfer_.State().updating;
    const bool enabled = RefreshButtons(window_, updating, Identity(), image_, mode_);
    // Start keeps the state it had when the link is not connected.
    if (updating || link_.Connected()) startEnabled_ = enabled;
  }

  // TransferEvents: under mutex_, on whichever thread entered the transfer.
  void OnTransferStatus(TransferStatus status) override {
    view_.OnTransferStatus(status);
    if (transferListener_ != nullptr) transferListener_->OnTransferStatus(status);
  }
  void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override {
    view_.OnTransferProgress(packetsSent, totalPackets);
    if (transferListener_ != nullptr) {
      transferListener_->OnTransferProgress(packetsSent, totalPackets);
    }
  }
  void OnProgressFull() override {
    view_.OnProgressFull();
    if (transferListener_ != nullptr) transferListener_->OnProgressFull();
  }
  // Both: any thread.
  void OnButtonsChanged() override {
    view_.OnButtonsChanged();
    if (transferListener_ != nullptr) transferListener_->OnButtonsChanged();
    if (presenceListener_ != nullptr) presenceListener_->OnButtonsChanged();
  }
  // PresenceEvents: window thread.
  void OnDeviceConnected(const LinkIdentity& device) override {
    view_.OnDeviceConnected(device);
    if (presenceListener_ != nullptr) presenceListener_->OnDeviceConnected(device);
  }
  void OnDeviceGone() override {
    view_.OnDeviceGone();
    if (presenceListener_ != nullptr) presenceListener_->OnDeviceGone();
  }

  void ShowDeferredMessages() {
    std::vector<std::string> messages;
    {
      MutexLock lock(mutex_);
      messages = deferred_.TakePending();
    }
    for (const std::string& text : messages) window_.ShowMessage(text);
  }

  WindowPort& window_;
  HidPlatform& platform_;
  const DevicePresence::Sleep sleep_;
  ReportObserver* const observer_;
  TransferEvents* const transferListener_;
  PresenceEvents* const presenceListener_;

  // Serialises the transfer's entry points and guards everything below it that they share.
  // Never held across the link's Close nor across a ShowMessage.
  mutable Mutex mutex_;
  // false from the start of each Close to the next open
  bool linkEventsAccepted_ GUARDED_BY(mutex_) = false;
  RefreshRequest refresh_;                        // atomic by itself
  EventView view_;                                // its range is guarded by mutex_
  bool startEnabled_ GUARDED_BY(mutex_) = false;  // as the last button refresh left Start
  ProtocolMode mode_ GUARDED_BY(mutex_) = ProtocolMode::kV;
  FirmwareImage image_ GUARDED_BY(mutex_);
  DeferredMessageWindow deferred_;
  // copies of the link's identity for Snapshot, taken at each open
  std::string product_ GUARDED_BY(mutex_);
  std::string manufacturer_ GUARDED_BY(mutex_);
  std::string devicePath_ GUARDED_BY(mutex_);

  CUsbHidDevice link_;
  DevicePresence presence_;
  UpdateTransfer transfer_ GUARDED_BY(mutex_);

 public:
  bool TimerHasWork(int timerId) const {
    MutexLock lock(mutex_);
    const TransferState& s = transfer_.State();
    switch (timerId) {
      case kProgressTimer:
        return s.progressDirty || s.updating;
      case kWatchdogTimer:
        return s.watchdogArmed;
      default:
        return timerId == kDeviceTimer;
    }
  }
};

MainDialogLogic::MainDialogLogic(HidPlatform& platform, WindowPort& window,
                                 DeviceNoticeReceiver& noticeReceiver, MainDialogOptions options)
    : impl_(std::make_unique<Impl>(platform, window, noticeReceiver, std::move(options))) {}

MainDialogLogic::~MainDialogLogic() = default;

void MainDialogLogic::OnInitDialog(int progressRange) {
  impl_->OnInitDialog(progressRange);
}
void MainDialogLogic::OnTimer(int timerId) {
  impl_->OnTimer(timerId);
}
void MainDialogLogic::OnStartClicked() {
  impl_->OnStartClicked();
}
bool MainDialogLogic::BrowseAllowed() const {
  return !impl_->Updating();
}
bool MainDialogLogic::SelectImageFile(const std::string& path) {
  return impl_->SelectImageFile(path);
}
bool MainDialogLogic::AboutAllowed() const {
  return !impl_->Updating();
}
void MainDialogLogic::OnDeviceChange(const DeviceNotice& notice) {
  impl_->OnDeviceChange(notice);
}
void MainDialogLogic::OnClose() {
  impl_->OnClose();
}
void MainDialogLogic::EndDialog() {
  impl_->EndDialog();
}
MainDialogSnapshot MainDialogLogic::Snapshot() const {
  return impl_->Snapshot();
}
bool MainDialogLogic::TimerHasWork(int timerId) const {
  return impl_->TimerHasWork(timerId);
}

}  // namespace brelmox
