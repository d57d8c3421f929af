// SPDX-License-Identifier: MIT
#include "hid/page_link.h"

#include <algorithm>
#include <utility>

#include "protocol/ascii_case.h"

namespace brelmox {

void PageLink::PollDevice() {
  if (!connected_ && !looking_) Look(0);
}

void PageLink::Look(int afterMs) {
  looking_ = true;
  port_.Look(afterMs);
}

void PageLink::ReconnectAfterTimeout() {
  if (connected_) CloseLink();
  reconnecting_ = true;
  Look(kSettleMs);
}

void PageLink::DeviceRemoved() {
  if (!connected_) return;
  events_->OnDeviceGone();
  CloseLink();
  events_->OnStartableChanged();
}

void PageLink::End() {
  if (connected_) CloseLink();
}

std::uint32_t PageLink::DeviceOpened(std::string_view manufacturer, std::string_view product) {
  looking_ = false;
  connected_ = true;
  ++session_;
  writePending_ = false;
  slotFull_ = false;
  identity_.manufacturer = UpperCased(manufacturer);
  identity_.product = UpperCased(product);
  events_->OnLinkOpened(identity_);
  events_->OnStartableChanged();
  if (!std::exchange(reconnecting_, false)) events_->OnDeviceConnected(identity_);
  return session_;
}

void PageLink::DeviceAbsent() {
  looking_ = false;
  if (!std::exchange(reconnecting_, false)) events_->OnDeviceGone();
}

void PageLink::OnInputReport(std::uint32_t session,
                             std::span<const std::uint8_t, kPacketSize> data) {
  if (!connected_ || session != session_) return;
  OutputReport report{};
  std::copy(data.begin(), data.end(), report.begin() + 1);
  events_->OnLinkReport(report);
}

void PageLink::OnWriteEnded(std::uint32_t session, bool ok) {
  if (!connected_ || session != session_ || !writePending_) return;
  if (!ok) {
    // A lost report: no completion, the watchdog ends what follows.
    writePending_ = false;
    slotFull_ = false;
    return;
  }
  if (slotFull_) {
    slotFull_ = false;
    port_.Send(session_, queued_);
    return;
  }
  writePending_ = false;
  events_->OnLinkWriteComplete();
}

void PageLink::Write(const std::uint8_t* report, std::uint8_t length) {
  // The transfer always writes whole reports with id 0; anything else is dropped like a report
  // the link cannot write.
  if (!connected_ || length != kReportSize || report[0] != 0) return;
  const std::span<const std::uint8_t, kPacketSize> packet(report + 1, kPacketSize);
  if (writePending_) {
    if (!slotFull_) {
      std::copy(packet.begin(), packet.end(), queued_.begin());
      slotFull_ = true;
    }
    return;
  }
  writePending_ = true;
  port_.Send(session_, packet);
}

void PageLink::CloseLink() {
  events_->OnLinkClosing();
  connected_ = false;
  ++session_;
  writePending_ = false;
  slotFull_ = false;
  port_.Close();
}

}  // namespace brelmox
