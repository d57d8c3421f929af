// SPDX-License-Identifier: MIT
#pragma once
// The session's events as the main window's words, for every front end that draws the window
// (both dialogs and the page): the labels at the start, the status line, the progress bar, the
// device text, the firmware text and path box, the buttons, and the message box of a refused
// file. Each front end names the window's items its own way: the dialogs by control id
// (ui/event_view.h), the page by element id (web/page_view.h).

#include <cstdint>
#include <string_view>

#include "session/session_events.h"

namespace brelmox {

// The main window's items that the session's events change.
enum class WindowItem : std::uint8_t {
  kDeviceLabel,
  kDeviceText,
  kFirmwareLabel,
  kFirmwareText,
  kFileLabel,
  kPathBox,
  kBrowse,
  kStart,
  kAbout,
  kStatusLine,
  kInstructions,
  kUpdateHint,
  kWebLink,
};

// What a front end does with the window's words. Texts and the bar may be set from any thread
// (a transfer event comes on a link worker); the rest on the window thread.
class WindowSink {
 public:
  virtual ~WindowSink() = default;
  virtual void SetText(WindowItem item, std::string_view text) = 0;
  virtual void Enable(WindowItem item, bool enabled) = 0;
  // The bar's position within 0 to its range.
  virtual void SetProgress(int position) = 0;
  // A modal warning with an OK button; returns when it is closed.
  virtual void ShowMessage(std::string_view text) = 0;
};

class WindowWords : public SessionEvents {
 public:
  explicit WindowWords(WindowSink& sink) : sink_(sink) {}

  // The window as it opens: every label and button, the instructions, the maker's address, the
  // device text "disconnect", an empty firmware text, and Start off.
  void ShowInitialWindow();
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
  WindowSink& sink_;
  int progressRange_ = 100;
};

}  // namespace brelmox
