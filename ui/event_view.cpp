// SPDX-License-Identifier: MIT
#include "ui/event_view.h"

#include <string_view>
#include <utility>

#include "res/maker.h"
#include "session/instruction_text.h"
#include "session/status_texts.h"
#include "session/window_texts.h"

namespace brelmox {

void EventView::ShowInitialTexts() {
  const std::pair<int, std::string_view> texts[] = {
      {control::kDeviceLabel, window_text::kDeviceLabel},
      {control::kDeviceText, status_text::kDisconnect},
      {control::kFirmwareLabel, window_text::kFirmwareLabel},
      {control::kFirmwareText, ""},
      {control::kFileLabel, window_text::kFileLabel},
      {control::kBrowse, window_text::kBrowse},
      {control::kStart, window_text::kStart},
      {control::kAbout, window_text::kAbout},
      {control::kInstructions, kInstructionText},
      {control::kUpdateHint, window_text::kUpdateHint},
      {control::kWebLink, maker::kWebAddress},
  };
  for (const auto& [id, text] : texts) window_.SetControlText(id, text);
}

void EventView::OnTransferStatus(TransferStatus status) {
  window_.SetControlText(control::kStatusLine, window_text::StatusLine(status));
  // The bar now reads 0 after a time-out.
  if (status == TransferStatus::kTimedOut) window_.SetProgress(0);
}

void EventView::OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  window_.SetProgress(window_text::ProgressPosition(packetsSent, totalPackets, progressRange_));
  window_.SetControlText(control::kStatusLine,
                         window_text::ProgressLine(packetsSent, totalPackets));
}

void EventView::OnProgressFull() {
  window_.SetProgress(progressRange_);
}

void EventView::OnDeviceConnected(const LinkIdentity& device) {
  window_.SetControlText(control::kDeviceText, window_text::DeviceText(device));
}

void EventView::OnDeviceGone() {
  window_.SetControlText(control::kDeviceText, status_text::kDisconnect);
}

void EventView::OnImageLoaded(const ImageFacts& image) {
  window_.SetControlText(control::kFirmwareText, image.firmwareText);
  window_.SetControlText(control::kPathBox, image.path);
}

void EventView::OnImageRefused(const ImageRefusalFacts& refusal) {
  window_.ShowMessage(MessageFor(refusal.reason));
}

void EventView::OnButtons(const ButtonStates& buttons) {
  if (buttons.matched) window_.SetControlText(control::kFirmwareText, buttons.firmwareText);
  if (buttons.updating || buttons.matched) window_.EnableControl(control::kStart, buttons.start);
  window_.EnableControl(control::kAbout, buttons.about);
  window_.EnableControl(control::kBrowse, buttons.browse);
}

}  // namespace brelmox
