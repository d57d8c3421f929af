// SPDX-License-Identifier: MIT
#pragma once
// Turns what the transfer and device presence report into what the main window shows: the
// status line, the progress bar, the device text, and the request for a button refresh. The one
// place where those events become the window's words.

#include "hid/presence_events.h"
#include "protocol/transfer_events.h"
#include "ui/window_port.h"

namespace brelmox {

class EventView final : public TransferEvents, public PresenceEvents {
 public:
  EventView(WindowPort& window, RefreshRequest& refresh) : window_(window), refresh_(refresh) {}

  // The progress bar's range, read at the window's initialisation. Under the same serialisation
  // as the transfer's events.
  void SetProgressRange(int range) { progressRange_ = range; }

  // TransferEvents: any thread, under the transfer's serialisation.
  void OnTransferStatus(TransferStatus status) override;
  void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override;
  void OnProgressFull() override;
  // Both: the request is one atomic flag.
  void OnButtonsChanged() override { refresh_.Set(); }

  // PresenceEvents: window thread.
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;

 private:
  WindowPort& window_;
  RefreshRequest& refresh_;
  int progressRange_ = 100;
};

}  // namespace brelmox
