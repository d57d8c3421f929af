// SPDX-License-Identifier: MIT
#include "session/window_words.h"

#include <cstdio>
#include <string>
#include <utility>

#include "image/device_table.h"
#include "res/maker.h"
#include "session/instruction_text.h"
#include "session/refusal_words.h"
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
  // The device text is the owner's first news of the device; the rest is read with the window.
  deviceTold_ = false;
  for (const auto& [item, text] : texts) {
    window_.SetText(item, text, item == WindowItem::kDeviceText);
  }
  window_.Enable(WindowItem::kStart, false);
}

// Each new status is news; the same one again (a second wrong answer) is not.
void WindowWords::OnTransferStatus(TransferStatus status) {
  const bool news = statusTold_ != status;
  statusTold_ = status;
  if (status == TransferStatus::kUpdating) {
    window_.SetText(WindowItem::kStatusLine, std::string(status_text::kUpdating) + "0%", news);
    return;
  }
  window_.SetText(WindowItem::kStatusLine, status_text::For(status), news);
  // The bar now reads 0 after a time-out.
  if (status == TransferStatus::kTimedOut) window_.SetProgress(0);
}

void WindowWords::OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  // 32-bit integer arithmetic, truncated, as the bar has always been scaled.
  window_.SetProgress(static_cast<std::int32_t>(packetsSent) * progressRange_ / totalPackets);
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f",
                packetsSent * 100.0 / static_cast<double>(totalPackets));
  // The percentage is not news: the bar tells it.
  window_.SetText(WindowItem::kStatusLine, std::string(status_text::kUpdating) + percent + "%",
                  false);
}

void WindowWords::OnProgressFull() {
  window_.SetProgress(progressRange_);
}

// The device coming and going is news; "gone" again at every poll while there is none is not.
void WindowWords::OnDeviceConnected(const LinkIdentity& device) {
  const bool news = deviceTold_ != true;
  deviceTold_ = true;
  if (device.manufacturer == kBrand) {
    window_.SetText(WindowItem::kDeviceText, device.manufacturer + '\t' + device.product, news);
  } else {
    window_.SetText(WindowItem::kDeviceText, status_text::kConnect, news);
  }
}

void WindowWords::OnDeviceGone() {
  const bool news = deviceTold_ != false;
  deviceTold_ = false;
  window_.SetText(WindowItem::kDeviceText, status_text::kDisconnect, news);
  TellStartHint("");
}

void WindowWords::OnImageLoaded(const ImageFacts& image) {
  window_.SetText(WindowItem::kFirmwareText, image.firmwareText, false);
  window_.SetText(WindowItem::kPathBox, image.path, false);
}

void WindowWords::OnImageRefused(const ImageRefusalFacts& refusal) {
  window_.ShowMessage(RefusalMessage(refusal));
}

void WindowWords::OnButtons(const ButtonStates& buttons) {
  if (buttons.matched) window_.SetText(WindowItem::kFirmwareText, buttons.firmwareText, false);
  // Without a device Start keeps the state it had.
  if (buttons.updating || buttons.matched) window_.Enable(WindowItem::kStart, buttons.start);
  window_.Enable(WindowItem::kAbout, buttons.about);
  window_.Enable(WindowItem::kBrowse, buttons.browse);
  if (buttons.matched) {
    TellStartHint(buttons.misfit
                      ? MisfitSentence(buttons.misfit->imageName, buttons.misfit->deviceProduct)
                      : "");
  }
}

void WindowWords::TellStartHint(const std::string& text) {
  if (text == startHintTold_) return;
  startHintTold_ = text;
  window_.SetText(WindowItem::kStartHint, text, !text.empty());
}

}  // namespace brelmox
