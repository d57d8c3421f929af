#include "cli/cli_window.h"

#include <utility>

namespace brelmox::cli {

void CliWindow::SetControlText(int controlId, std::string_view text) {
  WindowEvent event;
  event.controlId = controlId;
  event.text = text;
  Push(std::move(event));
}

void CliWindow::EnableControl(int controlId, bool enabled) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kEnable;
  event.controlId = controlId;
  event.enabled = enabled;
  Push(std::move(event));
}

void CliWindow::SetProgress(int position) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kProgress;
  event.position = position;
  Push(std::move(event));
}

void CliWindow::ShowMessage(std::string_view text) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kMessage;
  event.text = text;
  Push(std::move(event));
}

void CliWindow::PostDeviceNotice(DeviceNotice notice) {
  WindowEvent event;
  event.kind = WindowEvent::Kind::kNotice;
  event.notice = std::move(notice);
  Push(std::move(event));
}

void CliWindow::Push(WindowEvent event) {
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  arrived_.notify_one();
}

std::vector<WindowEvent> CliWindow::TakeEvents(std::chrono::steady_clock::time_point deadline) {
  std::unique_lock lock(mutex_);
  arrived_.wait_until(lock, deadline, [this] { return !events_.empty(); });
  return std::exchange(events_, {});
}

}  // namespace brelmox::cli
