// SPDX-License-Identifier: MIT
#pragma once
// The core's events as the window shows them (WindowWords), with every request for a button
// refresh kept in a flag the test reads: for tests of a part below the session that reports
// to it directly.

#include "session/refresh_request.h"
#include "session/session_events.h"
#include "session/window_words.h"

namespace brelmox::test {

class ShownEvents final : public SessionEvents {
 public:
  ShownEvents(MainWindow& window, RefreshRequest& refresh) : view_(window), refresh_(refresh) {}

  void OnTransferStatus(TransferStatus status) override { view_.OnTransferStatus(status); }
  void OnTransferProgress(std::uint16_t sent, std::uint16_t total) override {
    view_.OnTransferProgress(sent, total);
  }
  void OnProgressFull() override { view_.OnProgressFull(); }
  void OnStartableChanged() override { refresh_.Set(); }
  void OnDeviceConnected(const LinkIdentity& device) override { view_.OnDeviceConnected(device); }
  void OnDeviceGone() override { view_.OnDeviceGone(); }

 private:
  WindowWords view_;
  RefreshRequest& refresh_;
};

}  // namespace brelmox::test
