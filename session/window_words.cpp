// SPDX-License-Identifier: MIT
#include "session/window_words.h"

#include <cstdio>
#include <string>
#include <utility>

#include "image/device_table.h"
#include "res/maker.h"
#include "session/instruction_text.h"
#include "session/status_texts.h"

namespace brelmox {

void WindowWords::ShowInitialWindow() {
  const std::pair<WindowItem, std::string_view> texts[] = {
      {WindowItem::kDeviceLabel, "Device Infor:"},
      {WindowItem::kDeviceText, status_text::kDisconnect},
      {WindowItem::kFirmwareLabel, "Firmware Infor:"},
      {WindowItem::kFirmwareText, ""},
      {WindowItem::kFileLabel, "Firmware:"},
      {WindowItem::kBrowse, "Browse"},
      {WindowItem::kStart, "Start"},
      {WindowItem::kAbout, "About"},
      {WindowItem::kInstructions, kInstructionText},
      {WindowItem::kUpdateHint, "Please get latest update at:"},
      {WindowItem::kWebLink, maker::kWebAddress},
  };
  for (const auto& [item, text] : texts) sink_.SetText(item, text);
  sink_.Enable(WindowItem::kStart, false);
}

void WindowWords::OnTransferStatus(TransferStatus status) {
  if (status == TransferStatus::kUpdating) {
    sink_.SetText(WindowItem::kStatusLine, std::string(status_text::kUpdating) + "0%");
    return;
  }
  sink_.SetText(WindowItem::kStatusLine, status_text::For(status));
  // The bar now reads 0 after a time-out.
  if (status == TransferStatus::kTimedOut) sink_.SetProgress(0);
}

void WindowWords::OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  // 32-bit integer arithmetic, truncated, as the bar has always been scaled.
  sink_.SetProgress(static_cast<std::int32_t>(packetsSent) * progressRange_ / totalPackets);
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f",
                packetsSent * 100.0 / static_cast<double>(totalPackets));
  sink_.SetText(WindowItem::kStatusLine, std::string(status_text::kUpdating) + percent + "%");
}

void WindowWords::OnProgressFull() {
  sink_.SetProgress(progressRange_);
}

void WindowWords::OnDeviceConnected(const LinkIdentity& device) {
  if (device.manufacturer == kBrand) {
    sink_.SetText(WindowItem::kDeviceText, device.manufacturer + '\t' + device.product);
  } else {
    sink_.SetText(WindowItem::kDeviceText, status_text::kConnect);
  }
}

void WindowWords::OnDeviceGone() {
  sink_.SetText(WindowItem::kDeviceText, status_text::kDisconnect);
}

void WindowWords::OnImageLoaded(const ImageFacts& image) {
  sink_.SetText(WindowItem::kFirmwareText, image.firmwareText);
  sink_.SetText(WindowItem::kPathBox, image.path);
}

void WindowWords::OnImageRefused(const ImageRefusalFacts& refusal) {
  sink_.ShowMessage(MessageFor(refusal.reason));
}

void WindowWords::OnButtons(const ButtonStates& buttons) {
  if (buttons.matched) sink_.SetText(WindowItem::kFirmwareText, buttons.firmwareText);
  // Without a device Start keeps the state it had.
  if (buttons.updating || buttons.matched) sink_.Enable(WindowItem::kStart, buttons.start);
  sink_.Enable(WindowItem::kAbout, buttons.about);
  sink_.Enable(WindowItem::kBrowse, buttons.browse);
}

}  // namespace brelmox
