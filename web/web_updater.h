// SPDX-License-Identifier: MIT
#pragma once
// The page's front end over the core, on the page's one thread. The browser's events drive it:
// WebHID's input reports are the reader, the settling of each sendReport is the end of a write,
// and the page's timers call OnTimer with the dialog's periods. It owns the image, the transfer
// and the window's view exactly as the dialog logic does, and follows the same rules: the same
// loader and model match, the same watchdog and reconnect, the same texts.
//
// The link here is the page's: it finds and opens the device asynchronously and reports back
// (DeviceOpened, DeviceAbsent, DeviceRemoved). Every open starts a new link session; replies and
// write ends name the session they belong to, and those of a closed session are dropped, so
// nothing from a closed link reaches the transfer.
//
// Writes follow the link's rules: one write under way at a time, a write made while one is under
// way waits in a one-slot queue and is started when the first ends, without a completion for the
// first (the transfer wrote again without waiting for it); a write that fails ends with no
// completion, and the watchdog ends the transfer.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hid/usb_hid_device.h"
#include "image/firmware_image.h"
#include "protocol/report.h"
#include "protocol/transfer.h"
#include "ui/event_view.h"
#include "ui/window_port.h"

namespace brelmox {

// What the page's link does for the front end; the page's JavaScript implements it.
class PageLink {
 public:
  virtual ~PageLink() = default;
  // Looks for a granted device with the updater's ids and opens it; answers with DeviceOpened or
  // DeviceAbsent. `afterMs` is a wait before the look (the settle time after a close).
  virtual void Look(int afterMs) = 0;
  // Closes the open device; no event of it follows.
  virtual void Close() = 0;
  // Sends one output report: report id 0, then the 64-byte packet. Answers with WriteEnded.
  virtual void Send(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> packet) = 0;
};

class WebUpdater final : TransferEvents, PresenceEvents {
 public:
  WebUpdater(WindowPort& window, PageLink& link);

  // The window's initialisation, as the dialog's.
  void Init(int progressRange);
  // A timer tick: 1 progress (50 ms), 2 watchdog (20 ms), 3 device poll and buttons (100 ms).
  void OnTimer(int timerId);

  // The link's answers to Look, and the removal of the open device. DeviceOpened returns the new
  // link session.
  std::uint32_t DeviceOpened(std::string_view manufacturer, std::string_view product);
  void DeviceAbsent();
  void DeviceRemoved();
  // An input report's 64 data bytes, and the end of a write, of a link session.
  void OnInputReport(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> data);
  void OnWriteEnded(std::uint32_t session, bool ok);

  // A file chosen by Browse or dropped on the page, first by its length alone: false when it is
  // not to be read (an update runs, or the length is refused, whose message is then shown).
  bool OfferFile(std::string_view name, std::uint64_t length);
  // Then its bytes: kept whole, loaded and shown. False, loading nothing, while an update runs.
  bool ChooseFile(std::string_view name, std::span<const std::uint8_t> bytes);
  void OnStartClicked();
  bool Updating() const { return transfer_.State().updating; }
  // Whether a tick of this timer would do anything now, as the dialog logic's rule: a page may
  // let timers 1 and 2 sleep while they have none, until Start gives them work.
  bool TimerHasWork(int timerId) const;
  // The page goes away: the device is closed.
  void Close();

  const TransferState& State() const { return transfer_.State(); }

 private:
  TransferContext MakeTransferContext();
  DeviceIdentity Identity() const;
  void Write(const std::uint8_t* report, std::uint8_t length);
  void CloseLink();
  LoadVerdict Load();
  // The last step of each device tick: the buttons redrawn when a refresh was asked for.
  void UpdateButtons();

  // TransferEvents and PresenceEvents reach the view.
  void OnTransferStatus(TransferStatus status) override { view_.OnTransferStatus(status); }
  void OnTransferProgress(std::uint16_t sent, std::uint16_t total) override {
    view_.OnTransferProgress(sent, total);
  }
  void OnProgressFull() override { view_.OnProgressFull(); }
  void OnButtonsChanged() override { view_.OnButtonsChanged(); }
  void OnDeviceConnected(const LinkIdentity& device) override { view_.OnDeviceConnected(device); }
  void OnDeviceGone() override { view_.OnDeviceGone(); }

  WindowPort& window_;
  PageLink& link_;
  RefreshRequest refresh_;
  EventView view_;
  ProtocolMode mode_ = ProtocolMode::kV;
  FirmwareImage image_;
  std::vector<std::uint8_t> file_;  // the chosen file's bytes; Start loads them afresh

  // The link.
  bool connected_ = false;
  bool looking_ = false;       // a Look is under way
  bool reconnecting_ = false;  // that Look follows a time-out: it changes no device text
  std::uint32_t session_ = 0;  // of the open device; every open and close moves it on
  LinkIdentity identity_;
  bool writePending_ = false;
  bool slotFull_ = false;
  std::array<std::uint8_t, kPacketSize> queued_{};

  UpdateTransfer transfer_;
};

}  // namespace brelmox
