// SPDX-License-Identifier: MIT
#include "ui/main_dialog_logic.h"

#include <utility>

#include "hid/threaded_link.h"
#include "ui/event_view.h"

namespace brelmox {

// The session's events reach the window's view first, then the front end's own listeners.
class MainDialogLogic::Impl final : public SessionEvents {
 public:
  Impl(HidPlatform& platform, WindowPort& window, DeviceNoticeReceiver& notices,
       MainDialogOptions options)
      : transferListener_(options.transferEvents),
        presenceListener_(options.presenceEvents),
        view_(window),
        link_(platform, notices, std::move(options.sleep)),
        session(link_, *this, {.observer = options.observer, .supportLog = options.supportLog}) {}

  void OnInitDialog(int progressRange) {
    view_.ShowInitialWindow();
    session.Init();
    view_.SetProgressRange(progressRange);
  }

 private:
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
  void OnButtonsChanged() override {
    if (transferListener_ != nullptr) transferListener_->OnButtonsChanged();
    if (presenceListener_ != nullptr) presenceListener_->OnButtonsChanged();
  }
  void OnDeviceConnected(const LinkIdentity& device) override {
    view_.OnDeviceConnected(device);
    if (presenceListener_ != nullptr) presenceListener_->OnDeviceConnected(device);
  }
  void OnDeviceGone() override {
    view_.OnDeviceGone();
    if (presenceListener_ != nullptr) presenceListener_->OnDeviceGone();
  }
  void OnImageLoaded(const ImageFacts& image) override { view_.OnImageLoaded(image); }
  void OnImageRefused(const ImageRefusalFacts& refusal) override { view_.OnImageRefused(refusal); }
  void OnButtons(const ButtonStates& buttons) override { view_.OnButtons(buttons); }

  TransferEvents* const transferListener_;
  PresenceEvents* const presenceListener_;
  EventView view_;
  ThreadedLink link_;

 public:
  UpdateSession session;  // last: it goes first, and its link's workers call into the above
};

MainDialogLogic::MainDialogLogic(HidPlatform& platform, WindowPort& window,
                                 DeviceNoticeReceiver& noticeReceiver, MainDialogOptions options)
    : impl_(std::make_unique<Impl>(platform, window, noticeReceiver, std::move(options))) {}

MainDialogLogic::~MainDialogLogic() = default;

void MainDialogLogic::OnInitDialog(int progressRange) {
  impl_->OnInitDialog(progressRange);
}
void MainDialogLogic::OnTimer(int timerId) {
  impl_->session.OnTimer(timerId);
}
void MainDialogLogic::OnStartClicked() {
  impl_->session.OnStartClicked();
}
bool MainDialogLogic::BrowseAllowed() const {
  return !impl_->session.Updating();
}
bool MainDialogLogic::SelectImageFile(const std::string& path) {
  return impl_->session.SelectImageFile(path);
}
bool MainDialogLogic::AboutAllowed() const {
  return !impl_->session.Updating();
}
void MainDialogLogic::OnDeviceChange(const DeviceNotice& notice) {
  impl_->session.OnDeviceChange(notice);
}
void MainDialogLogic::OnClose() {
  impl_->session.OnClose();
}
void MainDialogLogic::EndDialog() {
  impl_->session.End();
}
SessionSnapshot MainDialogLogic::Snapshot() const {
  return impl_->session.Snapshot();
}
bool MainDialogLogic::TimerHasWork(int timerId) const {
  return impl_->session.TimerHasWork(timerId);
}

}  // namespace brelmox
