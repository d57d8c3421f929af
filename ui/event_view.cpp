// SPDX-License-Identifier: MIT
#include "ui/event_view.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "image/device_table.h"
#include "ui/status_texts.h"

namespace brelmox {

// Turns transfer and presence events into calls on the window port. The status line is shared:
// kUpdating starts it at 0%, progress events rewrite the percentage, and another status replaces
// it.
void EventView::OnTransferStatus(TransferStatus status) {
  if (status == TransferStatus::kUpdating) {
    window_.SetControlText(control::kStatusLine, std::string(status_text::kUpdating) + "0%");
    return;
  }
  window_.SetControlText(control::kStatusLine, status_text::For(status));
  // The bar now reads 0 after a time-out.
  if (status == TransferStatus::kTimedOut) window_.SetProgress(0);
}

// totalPackets must not be zero, as the position is an integer division by it. With range 100, 2
// of 3 packets put the bar at 66 while the text, rounded, reads 66.7%.
void EventView::OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) {
  // 32-bit integer arithmetic, truncated, as the bar has always been scaled.
  const std::int32_t position =
      static_cast<std::int32_t>(packetsSent) * progressRange_ / totalPackets;
  window_.SetProgress(position);
  char percent[32];
  std::snprintf(percent, sizeof percent, "%.1f",
                packetsSent * 100.0 / static_cast<double>(totalPackets));
  window_.SetControlText(control::kStatusLine, std::string(status_text::kUpdating) + percent + "%");
}

void EventView::OnProgressFull() {
  window_.SetProgress(progressRange_);
}

void EventView::OnDeviceConnected(const LinkIdentity& device) {
  // The match is exact, case included; another maker's device gets kConnect instead of its own
  // names.
  if (device.manufacturer == kBrand) {
    window_.SetControlText(control::kDeviceText, device.manufacturer + '\t' + device.product);
  } else {
    window_.SetControlText(control::kDeviceText, status_text::kConnect);
  }
}

void EventView::OnDeviceGone() {
  window_.SetControlText(control::kDeviceText, status_text::kDisconnect);
}

}  // namespace brelmox
