// SPDX-License-Identifier: MIT
#include "cli/cli_window.h"

#include <utility>

namespace brelmox::cli {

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

void CliWindow::SetControlText(int controlId, std::string_view text) {
  posted_.SetControlText(controlId, text);
}

void CliWindow::EnableControl(int controlId, bool enabled) {
  posted_.EnableControl(controlId, enabled);
}

void CliWindow::SetProgress(int position) {
  posted_.SetProgress(position);
}

void CliWindow::ShowMessage(std::string_view text) {
  posted_.ShowMessage(text);
}

void CliWindow::PostDeviceNotice(DeviceNotice notice) {
  posted_.PostDeviceNotice(std::move(notice));
}

std::vector<WindowEvent> CliWindow::TakeEvents(std::chrono::steady_clock::time_point deadline) {
  // Calls made on this thread are already recorded; only wait when there are none.
  if (recorder_.events.empty()) {
    std::unique_lock lock(mutex_);
    woken_.wait_until(lock, deadline, [this] { return wakeUp_; });
    wakeUp_ = false;
  }
  posted_.ApplyQueued();
  return std::exchange(recorder_.events, {});
}

void CliWindow::Recorder::SetControlText(int controlId, std::string_view text) {
  WindowEvent event;
  event.controlId = controlId;
  event.text = text;
  events.push_back(std::move(event));
}

void CliWindow::Recorder::EnableControl(int controlId, bool enabled) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kEnable;
  event.controlId = controlId;
  event.enabled = enabled;
  events.push_back(std::move(event));
}

void CliWindow::Recorder::SetProgress(int position) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kProgress;
  event.position = position;
  events.push_back(std::move(event));
}

void CliWindow::Recorder::ShowMessage(std::string_view text) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kMessage;
  event.text = text;
  events.push_back(std::move(event));
}

}  // namespace brelmox::cli
