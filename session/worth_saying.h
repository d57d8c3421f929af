// SPDX-License-Identifier: MIT
#pragma once
// Which changes of a text that never has the focus (the status line, the device text) a screen
// reader is told of, in every front end: a blind owner hears each new status and the device
// come and go, and is not told each percentage of a running update.

#include <string_view>

#include "session/status_texts.h"

namespace brelmox {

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
