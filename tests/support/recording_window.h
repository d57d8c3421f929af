// SPDX-License-Identifier: MIT
#pragma once
// A main window for tests: records every call, each item by the control id the dialogs show it
// in, with its text and whether it was news, and answers questions about what the window would
// show now. Worker threads may call it, so every member takes the one lock.

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/control_ids.h"

namespace brelmox {

class RecordingWindow : public MainWindow {
 public:
  struct TextCall {
    int controlId;
    std::string text;
    bool news = false;
  };

  void SetText(WindowItem item, std::string_view text, bool news) override {
    std::lock_guard lock(mutex_);
    texts_.push_back({ControlOf(item), std::string(text), news});
  }
  void Enable(WindowItem item, bool enabled) override {
    std::lock_guard lock(mutex_);
    enabled_[ControlOf(item)] = enabled;
  }
  void SetProgress(int position) override {
    std::lock_guard lock(mutex_);
    progress_.push_back(position);
  }
  void ShowMessage(std::string_view text) override {
    std::lock_guard lock(mutex_);
    messages_.emplace_back(text);
  }

  // The text last set on a control; nullopt when none was ever set.
  std::optional<std::string> LastText(int controlId) const {
    std::lock_guard lock(mutex_);
    for (auto it = texts_.rbegin(); it != texts_.rend(); ++it) {
      if (it->controlId == controlId) return it->text;
    }
    return std::nullopt;
  }
  // Every text set on a control, oldest first.
  std::vector<std::string> TextsOf(int controlId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const TextCall& call : texts_) {
      if (call.controlId == controlId) found.push_back(call.text);
    }
    return found;
  }
  // The texts of a control that were news, oldest first.
  std::vector<std::string> NewsOf(int controlId) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> found;
    for (const TextCall& call : texts_) {
      if (call.controlId == controlId && call.news) found.push_back(call.text);
    }
    return found;
  }
  // Every SetText call, oldest first.
  std::vector<TextCall> TextCalls() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  // Whether a control was last enabled; nullopt when it was never enabled or disabled.
  std::optional<bool> IsEnabled(int controlId) const {
    std::lock_guard lock(mutex_);
    auto it = enabled_.find(controlId);
    return it == enabled_.end() ? std::nullopt : std::optional<bool>(it->second);
  }
  // Every message shown, oldest first.
  std::vector<std::string> Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  // The first line of every message shown, oldest first: the loader's own words, above the
  // reason.
  std::vector<std::string> Headlines() const {
    std::vector<std::string> lines = Messages();
    for (std::string& line : lines) line.erase(std::min(line.find('\n'), line.size()));
    return lines;
  }
  // The last progress position set; nullopt when none was.
  std::optional<int> LastProgress() const {
    std::lock_guard lock(mutex_);
    return progress_.empty() ? std::nullopt : std::optional<int>(progress_.back());
  }
  // Every progress position set, oldest first.
  std::vector<int> ProgressCalls() const {
    std::lock_guard lock(mutex_);
    return progress_;
  }
  // Forgets every call recorded so far.
  void Clear() {
    std::lock_guard lock(mutex_);
    texts_.clear();
    enabled_.clear();
    progress_.clear();
    messages_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::vector<TextCall> texts_;
  std::map<int, bool> enabled_;
  std::vector<int> progress_;
  std::vector<std::string> messages_;
};

}  // namespace brelmox
