// SPDX-License-Identifier: MIT
#include "cli/cli_window.h"

#include <utility>

namespace brelmox::cli {

// Turns calls from the logic and its workers into one ordered list of events for the loop. Status
// and device calls become closures handed to posted_, messages and notices go through its own
// calls, and both end up in recorder_.events. The wake-up callback sets wakeUp_ under mutex_ and
// signals woken_, which TakeEvents sleeps on before it applies the queue and empties the list. The
// list itself has no lock, so it belongs to the loop's thread.
CliWindow::CliWindow()
    : posted_(
          recorder_,
          [this](const DeviceNotice& notice) {
            WindowEvent event;
            event.kind = WindowEvent::Kind::kNotice;
            event.notice = notice;
            recorder_.events.push_back(std::move(event));
          },
          [this] {
            {
              std::lock_guard lock(mutex_);
              wakeUp_ = true;
            }
            woken_.notify_one();
          }) {}

void CliWindow::ShowMessage(std::string_view text) {
  posted_.ShowMessage(text);
}

void CliWindow::PostDeviceNotice(DeviceNotice notice) {
  posted_.PostDeviceNotice(std::move(notice));
}

void CliWindow::OnTransferStatus(TransferStatus status) {
  WindowEvent event;
  // The kind is left at its default, kStatus.
  event.status = status;
  Record(std::move(event));
}

void CliWindow::OnDeviceConnected(const LinkIdentity&) {
  RecordDevice(true);
}

void CliWindow::OnDeviceGone() {
  RecordDevice(false);
}

void CliWindow::RecordDevice(bool connected) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kDevice;
  event.connected = connected;
  Record(std::move(event));
}

void CliWindow::Record(WindowEvent event) {
  posted_.Post([this, event = std::move(event)] { recorder_.events.push_back(event); });
}

std::vector<WindowEvent> CliWindow::TakeEvents(std::chrono::steady_clock::time_point deadline) {
  // Calls made on this thread are already recorded; only wait when there are none.
  if (recorder_.events.empty()) {
    std::unique_lock lock(mutex_);
    // The flag makes a wake-up that came before the wait count. The overload without arguments
    // passes the clock's epoch as the deadline, which has normally passed, so it polls instead of
    // sleeping.
    woken_.wait_until(lock, deadline, [this] { return wakeUp_; });
    // Cleared before the queue is applied: a call posted from here on sets it again, so the next
    // wait cannot miss it. The price is that a wait may end with no events, and callers must
    // accept an empty result.
    wakeUp_ = false;
  }
  posted_.ApplyQueued();
  return std::exchange(recorder_.events, {});
}

void CliWindow::Recorder::ShowMessage(std::string_view text) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kMessage;
  event.text = text;
  events.push_back(std::move(event));
}

}  // namespace brelmox::cli
