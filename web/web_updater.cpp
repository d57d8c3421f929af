// SPDX-License-Identifier: MIT
#include "web/web_updater.h"

#include <algorithm>
#include <utility>

#include "image/model_table.h"
#include "ui/main_dialog_logic.h"

namespace brelmox {

WebUpdater::WebUpdater(WindowPort& window, PageLink& link)
    : window_(window), link_(link), view_(window, refresh_), transfer_(MakeTransferContext()) {}

void WebUpdater::Init(int progressRange) {
  ShowInitialTexts(window_);
  window_.EnableControl(control::kStart, false);
  view_.SetProgressRange(progressRange);
  mode_ = ProtocolMode::kV;
  image_.payload.reset();
  image_.header.fill(0);
  transfer_.ClearActive();
}

void WebUpdater::OnTimer(int timerId) {
  switch (timerId) {
    case MainDialogLogic::kProgressTimer:
      transfer_.ProgressTick();
      return;
    case MainDialogLogic::kWatchdogTimer:
      if (!transfer_.WatchdogTick()) return;
      // As the dialog: close, wait the settle time, look again without changing the device text.
      if (connected_) CloseLink();
      reconnecting_ = true;
      looking_ = true;
      link_.Look(50);
      return;
    case MainDialogLogic::kDeviceTimer:
      if (!connected_ && !looking_) {
        looking_ = true;
        link_.Look(0);
      }
      UpdateButtons();
      return;
    default:
      return;
  }
}

std::uint32_t WebUpdater::DeviceOpened(std::string_view manufacturer, std::string_view product) {
  looking_ = false;
  connected_ = true;
  ++session_;
  writePending_ = false;
  slotFull_ = false;
  identity_.manufacturer = UpperCased(manufacturer);
  identity_.product = UpperCased(product);
  identity_.modelCode = ModelCodeForDevice(identity_.product, identity_.manufacturer);
  OnButtonsChanged();
  if (!std::exchange(reconnecting_, false)) OnDeviceConnected(identity_);
  // The device text and the buttons change together, as in the dialog's device tick: a file
  // chosen in between would otherwise be matched by a refresh that came after its verdict.
  UpdateButtons();
  return session_;
}

void WebUpdater::UpdateButtons() {
  if (refresh_.TakeIfSet()) RefreshButtons(window_, Updating(), Identity(), image_, mode_);
}

void WebUpdater::DeviceAbsent() {
  looking_ = false;
  if (!std::exchange(reconnecting_, false)) OnDeviceGone();
}

void WebUpdater::DeviceRemoved() {
  if (!connected_) return;
  OnDeviceGone();
  CloseLink();
  transfer_.MarkDeviceGone();
  OnButtonsChanged();
}

void WebUpdater::OnInputReport(std::uint32_t session,
                               std::span<const std::uint8_t, kPacketSize> data) {
  if (!connected_ || session != session_) return;
  OutputReport report{};
  std::copy(data.begin(), data.end(), report.begin() + 1);
  transfer_.OnReply(report);
}

void WebUpdater::OnWriteEnded(std::uint32_t session, bool ok) {
  if (!connected_ || session != session_ || !writePending_) return;
  if (!ok) {
    // A lost report: no completion, the watchdog ends what follows.
    writePending_ = false;
    slotFull_ = false;
    return;
  }
  if (slotFull_) {
    slotFull_ = false;
    link_.Send(session_, queued_);
    return;
  }
  writePending_ = false;
  transfer_.OnWriteComplete();
}

bool WebUpdater::OfferFile(std::string_view name, std::uint64_t length) {
  if (Updating()) return false;
  const std::optional<LoadVerdict> refused = RefuseByLength(image_, length);
  if (!refused) return true;
  image_.path = name;
  file_.clear();
  ShowLoadVerdict(*refused, image_, window_, refresh_);
  return false;
}

bool WebUpdater::ChooseFile(std::string_view name, std::span<const std::uint8_t> bytes) {
  if (Updating()) return false;
  file_.assign(bytes.begin(), bytes.end());
  image_.path = name;
  ShowLoadVerdict(Load(), image_, window_, refresh_);
  return true;
}

bool WebUpdater::TimerHasWork(int timerId) const {
  const TransferState& s = transfer_.State();
  switch (timerId) {
    case MainDialogLogic::kProgressTimer:
      return s.progressDirty || s.updating;
    case MainDialogLogic::kWatchdogTimer:
      return s.watchdogArmed;
    default:
      return timerId == MainDialogLogic::kDeviceTimer;
  }
}

void WebUpdater::OnStartClicked() {
  transfer_.OnStartClicked();
}

void WebUpdater::Close() {
  if (connected_) CloseLink();
}

TransferContext WebUpdater::MakeTransferContext() {
  TransferContext c;
  c.events = this;
  c.loadImage = [this] {
    ShowLoadVerdict(Load(), image_, window_, refresh_);
    return image_.compatible;
  };
  c.image = [this] { return TransferImageOf(image_); };
  c.mode = [this] { return mode_; };
  c.connected = [this] { return connected_; };
  c.agencyMode = [this] { return identity_.product == kAgencyProduct; };
  c.write = [this](const std::uint8_t* report, std::uint8_t length) { Write(report, length); };
  return c;
}

DeviceIdentity WebUpdater::Identity() const {
  return DeviceIdentity{connected_, identity_.product, identity_.modelCode};
}

void WebUpdater::Write(const std::uint8_t* report, std::uint8_t length) {
  // The transfer always writes whole reports with id 0; anything else is dropped like a report
  // the link cannot write.
  if (!connected_ || length != kReportSize || report[0] != 0) return;
  const std::span<const std::uint8_t, kPacketSize> packet(report + 1, kPacketSize);
  if (writePending_) {
    if (!slotFull_) {
      std::copy(packet.begin(), packet.end(), queued_.begin());
      slotFull_ = true;
    }
    return;
  }
  writePending_ = true;
  link_.Send(session_, packet);
}

void WebUpdater::CloseLink() {
  connected_ = false;
  ++session_;
  writePending_ = false;
  slotFull_ = false;
  link_.Close();
}

LoadVerdict WebUpdater::Load() {
  const DeviceIdentity device = Identity();
  return LoadImageBytes(image_, file_, LoadContext{mode_, device});
}

}  // namespace brelmox
