// SPDX-License-Identifier: MIT
#pragma once
// Which of the dialogs' controls a screen reader is told of when their texts change, though they
// never have the focus (the changes worth telling: session/worth_saying.h).

#include <algorithm>
#include <iterator>

#include "session/worth_saying.h"
#include "ui/window_port.h"

namespace brelmox {

// The device text and the status line.
inline constexpr int kSpokenTexts[] = {control::kDeviceText, control::kStatusLine};

constexpr bool IsSpokenText(int controlId) {
  return std::find(std::begin(kSpokenTexts), std::end(kSpokenTexts), controlId) !=
         std::end(kSpokenTexts);
}

}  // namespace brelmox
