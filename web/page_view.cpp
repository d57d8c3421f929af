// SPDX-License-Identifier: MIT
#include "web/page_view.h"

namespace brelmox {

// Maps a window item to the element id that ElementSink hands to PageWindow with a text or an
// enabled state. The ids are string literals, so a returned view stays valid for the whole run.
std::string_view ElementSink::ElementOf(WindowItem item) {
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
      // The visible line only; SetText writes the spoken copy to kSpokenStatus itself.
      return "status";
    case WindowItem::kInstructions:
      return "instructions";
    case WindowItem::kUpdateHint:
      return "update-hint";
    case WindowItem::kWebLink:
      return "web-link";
  }
  return {};
}

}  // namespace brelmox
