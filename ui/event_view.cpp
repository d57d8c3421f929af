// SPDX-License-Identifier: MIT
#include "ui/event_view.h"

namespace brelmox {

int ControlSink::ControlOf(WindowItem item) {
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
  }
  return 0;
}

void ControlSink::SetText(WindowItem item, std::string_view text) {
  window_.SetControlText(ControlOf(item), text);
}

void ControlSink::Enable(WindowItem item, bool enabled) {
  window_.EnableControl(ControlOf(item), enabled);
}

}  // namespace brelmox
