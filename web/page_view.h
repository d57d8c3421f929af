// SPDX-License-Identifier: MIT
#pragma once
// Turns what the update session reports into what the page shows: the same words as the
// dialogs' window (session/window_texts.h), put into the page's elements by their ids.

#include <string_view>

#include "session/session_events.h"

namespace brelmox {

// What the page does for its view (the page's JavaScript): texts and enabled states of its
// elements by id, the bar's position and the message box.
class PageWindow {
 public:
  virtual ~PageWindow() = default;
  virtual void SetText(std::string_view element, std::string_view text) = 0;
  virtual void Enable(std::string_view element, bool enabled) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void ShowMessage(std::string_view text) = 0;
};

class PageView final : public SessionEvents {
 public:
  explicit PageView(PageWindow& window) : window_(window) {}

  // The page's initialisation texts, as the window's: every label and button, the
  // instructions, the maker's address, the device text "disconnect" and no firmware text.
  void ShowInitialTexts();

  void OnTransferStatus(TransferStatus status) override;
  void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) override;
  void OnProgressFull() override;
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;
  void OnImageLoaded(const ImageFacts& image) override;
  void OnImageRefused(const ImageRefusalFacts& refusal) override;
  void OnButtons(const ButtonStates& buttons) override;

 private:
  PageWindow& window_;
};

}  // namespace brelmox
