// SPDX-License-Identifier: MIT
#include "web/page_view.h"

#include <utility>

#include "res/maker.h"
#include "session/instruction_text.h"
#include "session/status_texts.h"
#include "session/update_session.h"
#include "session/window_texts.h"

namespace brelmox {
namespace {

// The page's elements, by their ids in index.html.
namespace element {
constexpr std::string_view kBrowse = "browse";
constexpr std::string_view kStart = "start";
constexpr std::string_view kAbout = "about";
constexpr std::string_view kDeviceText = "device-text";
constexpr std::string_view kFirmwareText = "firmware-info";
constexpr std::string_view kPathBox = "firmware-path";
constexpr std::string_view kStatusLine = "status";
}  // namespace element

// The page's bar has the session's default range.
constexpr int kRange = UpdateSession::kDefaultProgressRange;

}  // namespace

void PageView::ShowInitialTexts() {
  const std::pair<std::string_view, std::string_view> texts[] = {
      {"device-label", window_text::kDeviceLabel},
      {element::kDeviceText, status_text::kDisconnect},
      {"firmware-label", window_text::kFirmwareLabel},
      {element::kFirmwareText, ""},
      {"file-label", window_text::kFileLabel},
      {element::kBrowse, window_text::kBrowse},
      {element::kStart, window_text::kStart},
      {element::kAbout, window_text::kAbout},
      {"instructions", kInstructionText},
      {"update-hint", window_text::kUpdateHint},
      {"web-link", maker::kWebAddress},
  };
  for (const auto& [id, text] : texts) window_.SetText(id, text);
  window_.Enable(element::kStart, false);
}

void PageView::OnTransferStatus(TransferStatus status) {
  window_.SetText(element::kStatusLine, window_text::StatusLine(status));
  if (status == TransferStatus::kTimedOut) window_.SetProgress(0);
}

void PageView::OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  window_.SetProgress(window_text::ProgressPosition(packetsSent, totalPackets, kRange));
  window_.SetText(element::kStatusLine, window_text::ProgressLine(packetsSent, totalPackets));
}

void PageView::OnProgressFull() {
  window_.SetProgress(kRange);
}

void PageView::OnDeviceConnected(const LinkIdentity& device) {
  window_.SetText(element::kDeviceText, window_text::DeviceText(device));
}

void PageView::OnDeviceGone() {
  window_.SetText(element::kDeviceText, status_text::kDisconnect);
}

void PageView::OnImageLoaded(const ImageFacts& image) {
  window_.SetText(element::kFirmwareText, image.firmwareText);
  window_.SetText(element::kPathBox, image.path);
}

void PageView::OnImageRefused(const ImageRefusalFacts& refusal) {
  window_.ShowMessage(MessageFor(refusal.reason));
}

void PageView::OnButtons(const ButtonStates& buttons) {
  if (buttons.matched) window_.SetText(element::kFirmwareText, buttons.firmwareText);
  if (buttons.updating || buttons.matched) window_.Enable(element::kStart, buttons.start);
  window_.Enable(element::kAbout, buttons.about);
  window_.Enable(element::kBrowse, buttons.browse);
}

}  // namespace brelmox
