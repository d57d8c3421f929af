// SPDX-License-Identifier: MIT
#pragma once
// Turns what the update session reports into what the main window shows: the labels at the
// start, the status line, the progress bar, the device text, the firmware text and path box, the
// buttons, and the message box of a refused file. The one place below the toolkits where the
// session's events become the window's controls.

#include "session/session_events.h"
#include "ui/window_port.h"

namespace brelmox {

class EventView final : public SessionEvents {
 public:
  explicit EventView(WindowPort& window) : window_(window) {}

  // The window's initialisation texts: every label and button, the instructions, the maker's
  // address, the device text "disconnect" and an empty firmware text.
  void ShowInitialTexts();
  // The progress bar's range, read at the window's initialisation, before the link's workers
  // run.
  void SetProgressRange(int range) { progressRange_ = range; }

  // Transfer events: any thread, under the session's serialisation.
  void OnTransferStatus(TransferStatus status) override;
  void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override;
  void OnProgressFull() override;
  // Window thread.
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;
  void OnImageLoaded(const ImageFacts& image) override;
  void OnImageRefused(const ImageRefusalFacts& refusal) override;
  void OnButtons(const ButtonStates& buttons) override;

 private:
  WindowPort& window_;
  int progressRange_ = 100;
};

}  // namespace brelmox
