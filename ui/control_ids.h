// SPDX-License-Identifier: MIT
#pragma once
// The main window's control ids, the numbers both dialogs' templates give their controls, and
// the control that shows each of the window's items (session/window_words.h).

#include <algorithm>
#include <iterator>

#include "session/window_words.h"

namespace brelmox {

namespace control {
inline constexpr int kBrowse = 1001;
inline constexpr int kStart = 1002;
inline constexpr int kDeviceText = 1003;
inline constexpr int kProgressBar = 1007;
inline constexpr int kStatusLine = 1008;
inline constexpr int kPathBox = 1014;
inline constexpr int kAbout = 1015;
inline constexpr int kDeviceLabel = 1016;
inline constexpr int kFirmwareLabel = 1017;
inline constexpr int kFirmwareText = 1018;
inline constexpr int kFileLabel = 1019;
inline constexpr int kInstructions = 1020;
inline constexpr int kUpdateHint = 1021;
inline constexpr int kWebLink = 1022;
inline constexpr int kNone = 0;  // an item the dialogs' layout has no place for
}  // namespace control

// The control that shows an item.
constexpr int ControlOf(WindowItem item) {
  switch (item) {
    case WindowItem::kDeviceLabel:
      return control::kDeviceLabel;
    case WindowItem::kDeviceText:
      return control::kDeviceText;
    case WindowItem::kFirmwareLabel:
      return control::kFirmwareLabel;
    case WindowItem::kFirmwareText:
      return control::kFirmwareText;
    case WindowItem::kFileLabel:
      return control::kFileLabel;
    case WindowItem::kPathBox:
      return control::kPathBox;
    case WindowItem::kBrowse:
      return control::kBrowse;
    case WindowItem::kStart:
      return control::kStart;
    case WindowItem::kAbout:
      return control::kAbout;
    case WindowItem::kStatusLine:
      return control::kStatusLine;
    case WindowItem::kInstructions:
      return control::kInstructions;
    case WindowItem::kUpdateHint:
      return control::kUpdateHint;
    case WindowItem::kWebLink:
      return control::kWebLink;
    case WindowItem::kStartHint:
      return control::kNone;
  }
  return 0;
}

// The texts a screen reader is told of when they change with news, though they never have the
// focus: the device text and the status line.
inline constexpr int kSpokenTexts[] = {control::kDeviceText, control::kStatusLine};

constexpr bool IsSpokenText(int controlId) {
  return std::find(std::begin(kSpokenTexts), std::end(kSpokenTexts), controlId) !=
         std::end(kSpokenTexts);
}

}  // namespace brelmox
