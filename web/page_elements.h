// SPDX-License-Identifier: MIT
#pragma once
// The id of the element of web/index.html that shows each window item: where the core draws
// the items as the page runs (web/core_exports.cpp), and where the build writes the window's
// first words into the page (web/page_words.cpp).

#include "session/window_words.h"

namespace brelmox {

constexpr const char* ElementOf(WindowItem item) {
  switch (item) {
    case WindowItem::kDeviceLabel:
      return "device-label";
    case WindowItem::kDeviceText:
      return "device-text";
    case WindowItem::kFirmwareLabel:
      return "firmware-label";
    case WindowItem::kFirmwareText:
      return "firmware-info";
    case WindowItem::kFileLabel:
      return "file-label";
    case WindowItem::kPathBox:
      return "firmware-path";
    case WindowItem::kBrowse:
      return "browse";
    case WindowItem::kStart:
      return "start";
    case WindowItem::kAbout:
      return "about";
    case WindowItem::kStatusLine:
      return "status";
    case WindowItem::kInstructions:
      return "instructions";
    case WindowItem::kUpdateHint:
      return "update-hint";
    case WindowItem::kWebLink:
      return "web-link";
    case WindowItem::kStartHint:
      return "start-hint";
  }
  return "";
}

}  // namespace brelmox
