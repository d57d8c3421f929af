// SPDX-License-Identifier: MIT
#pragma once
// A recording window that wakes waiters on every status text.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string_view>

#include "tests/support/recording_window.h"

namespace brelmox::test {

class WatchedWindow : public RecordingWindow {
 public:
  void SetText(WindowItem item, std::string_view text, bool news) override {
    RecordingWindow::SetText(item, text, news);
    std::lock_guard lock(mutex_);
    ++changes_;
    changed_.notify_all();
    if (onText) onText(ControlOf(item), text);
  }
  // Waits until the status line reads `text`; false when the bound (hang protection only)
  // passed first.
  bool WaitForStatus(std::string_view text,
                     std::chrono::milliseconds bound = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, bound, [&] { return LastText(control::kStatusLine) == text; });
  }
  // Called after each text is recorded, on the caller's thread. Set before the workers run.
  std::function<void(int, std::string_view)> onText;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t changes_ = 0;
};

}  // namespace brelmox::test
