// SPDX-License-Identifier: MIT
#pragma once
// Which texts of the main window a screen reader is told of when they change, though they never
// have the focus, and which changes are worth telling: a blind owner hears the update's status
// and the device come and go without exploring the window.

#include <algorithm>
#include <iterator>
#include <string_view>

#include "session/status_texts.h"
#include "ui/window_port.h"

namespace brelmox {

// The device text and the status line.
inline constexpr int kSpokenTexts[] = {control::kDeviceText, control::kStatusLine};

constexpr bool IsSpokenText(int controlId) {
  return std::find(std::begin(kSpokenTexts), std::end(kSpokenTexts), controlId) !=
         std::end(kSpokenTexts);
}

// Whether the change from `before` to `after` is news. A running update's percentage alone is
// not: the progress bar already tells it, at the pace the reader chooses, so "Updating...." is
// said once, with the percentage it starts at. An emptied text says nothing.
constexpr bool IsWorthSaying(std::string_view before, std::string_view after) {
  const auto words = [](std::string_view text) {
    return text.starts_with(status_text::kUpdating) ? status_text::kUpdating : text;
  };
  return !after.empty() && words(before) != words(after);
}

}  // namespace brelmox
