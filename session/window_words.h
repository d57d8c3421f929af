// SPDX-License-Identifier: MIT
#pragma once
// The session's events as the main window's words, for every front end that draws the window
// (both dialogs and the page): the labels at the start, the status line, the progress bar, the
// device text, the firmware text and path box, the buttons, and the message box of a refused
// file. Which changes are news for a screen reader is decided here too, from the events
// themselves: a blind owner hears each new status and the device come and go, and is not told
// each percentage of a running update (the progress bar already tells it, at the pace the
// reader chooses), nor "disconnect" again at every poll while there is no device.

#include <cstdint>
#include <optional>
#include <string>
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
  // Why Start is off when the image does not fit the device; empty otherwise. Only the page
  // has a place for it.
  kStartHint,
};

// The window as a front end draws it, each item addressed as above: the dialogs map items to
// their controls, the page to its elements. Texts and the bar may be set from any thread (a
// transfer event comes on a link worker), the rest on the window thread; a front end whose
// window has a thread of its own puts a PostedWindow in front (ui/posted_window.h).
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Replaces an item's text. `news`: a screen reader is to be told of the change, though the
  // item never has the focus.
  virtual void SetText(WindowItem item, std::string_view text, bool news) = 0;
  virtual void Enable(WindowItem item, bool enabled) = 0;
  // The bar's position within 0 to its range.
  virtual void SetProgress(int position) = 0;
  // A modal warning with an OK button; returns when it is closed.
  virtual void ShowMessage(std::string_view text) = 0;
};

class WindowWords : public SessionEvents {
 public:
  explicit WindowWords(MainWindow& window) : window_(window) {}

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
  // The start hint, told as news when it says something new.
  void TellStartHint(const std::string& text);

  MainWindow& window_;
  int progressRange_ = 100;
  // What the owner was last told: the device there or not, and the last status. Each is
  // touched on one thread only (presence on the window thread; statuses inside the session's
  // serialisation).
  std::optional<bool> deviceTold_;
  std::optional<TransferStatus> statusTold_;
  std::string startHintTold_;  // window thread
};

}  // namespace brelmox
