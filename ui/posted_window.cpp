// SPDX-License-Identifier: MIT
#include "ui/posted_window.h"

#include <string>
#include <utility>

namespace brelmox {

PostedWindow::PostedWindow(MainWindow& window, std::function<void(const DeviceNotice&)> onNotice,
                           std::function<void()> wake)
    : window_(window),
      onNotice_(std::move(onNotice)),
      wake_(std::move(wake)),
      windowThread_(std::this_thread::get_id()) {}

void PostedWindow::SetText(WindowItem item, std::string_view text, bool news) {
  Post([this, item, copy = std::string(text), news] { window_.SetText(item, copy, news); });
}

void PostedWindow::Enable(WindowItem item, bool enabled) {
  Post([this, item, enabled] { window_.Enable(item, enabled); });
}

void PostedWindow::SetProgress(int position) {
  Post([this, position] { window_.SetProgress(position); });
}

void PostedWindow::ShowMessage(std::string_view text) {
  Post([this, copy = std::string(text)] { window_.ShowMessage(copy); });
}

void PostedWindow::PostDeviceNotice(DeviceNotice notice) {
  Post([this, notice = std::move(notice)] { onNotice_(notice); });
}

void PostedWindow::Post(std::function<void()> change) {
  if (OnWindowThread()) {
    ApplyQueued();
    change();
    return;
  }
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    // Emptiness is read under the same lock as the push, so of three calls queued before a drain
    // only the first wakes the window thread.
    wasEmpty = queued_.empty();
    queued_.push_back(std::move(change));
  }
  // One wake-up drains everything queued up to when it is answered.
  if (wasEmpty) wake_();
}

void PostedWindow::ApplyQueued() {
  for (;;) {
    std::function<void()> change;
    {
      std::lock_guard lock(mutex_);
      if (queued_.empty()) return;
      // The call is moved out and the lock released before it runs, since it may itself enter Post
      // or ApplyQueued, and locking this non-recursive mutex twice on one thread is undefined.
      change = std::move(queued_.front());
      queued_.pop_front();
    }
    change();
  }
}

}  // namespace brelmox
