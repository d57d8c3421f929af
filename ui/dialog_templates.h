// SPDX-License-Identifier: MIT
#pragma once
// The two dialog templates as data, for every toolkit: each control's id, kind and rectangle in
// dialog units, in template order (which is also the tab order). The Qt dialogs are built from
// this table; the Windows resource script's templates are checked against it field by field
// (tests/win32_gui/dialog_templates_test.cpp). The main window's pixel adjustments after the
// conversion are in ui/main_window_layout.h.

#include <array>

#include "res/win/resource_ids.h"
#include "ui/control_ids.h"

namespace brelmox {

// A rectangle of a dialog template, in dialog units.
struct DluRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class ControlKind {
  kPushButton,
  kStatic,        // left-aligned text
  kFramedStatic,  // left-aligned text with a one-pixel border
  kLink,          // red text that opens the maker's web address when clicked
  kPathBox,       // read-only, disabled, single-line edit box with a border
  kProgressBar,   // 0 to 100, smooth, with a border
};

struct ControlTemplate {
  int id;
  ControlKind kind;
  DluRect rect;
};

struct TemplateSize {
  int width;
  int height;
};

// --- The main window ---

inline constexpr TemplateSize kMainWindowSize{268, 217};

inline constexpr std::array<ControlTemplate, 14> kMainWindowControls{{
    {control::kBrowse, ControlKind::kPushButton, {220, 42, 41, 14}},
    {control::kStart, ControlKind::kPushButton, {78, 62, 46, 13}},
    {control::kDeviceText, ControlKind::kStatic, {60, 10, 154, 10}},
    {control::kProgressBar, ControlKind::kProgressBar, {10, 82, 250, 12}},
    {control::kStatusLine, ControlKind::kStatic, {10, 98, 151, 12}},
    {control::kDeviceLabel, ControlKind::kStatic, {11, 9, 37, 10}},
    {control::kPathBox, ControlKind::kPathBox, {49, 42, 164, 14}},
    {control::kFirmwareLabel, ControlKind::kStatic, {11, 25, 38, 10}},
    {control::kFirmwareText, ControlKind::kStatic, {60, 25, 154, 9}},
    {control::kFileLabel, ControlKind::kStatic, {11, 44, 35, 9}},
    {control::kAbout, ControlKind::kPushButton, {147, 62, 46, 13}},
    {control::kInstructions, ControlKind::kFramedStatic, {10, 113, 250, 79}},
    {control::kUpdateHint, ControlKind::kStatic, {22, 200, 139, 9}},
    {control::kWebLink, ControlKind::kLink, {166, 200, 70, 9}},
}};

// --- The About box ---

// The numbers are the resource script's.
namespace about_control {
inline constexpr int kWebLink = IDC_ABOUT_WEB_LINK;
inline constexpr int kCompanyName = IDC_ABOUT_COMPANY;
inline constexpr int kVersionText = IDC_ABOUT_VERSION;
inline constexpr int kOk = IDC_ABOUT_OK;
}  // namespace about_control

inline constexpr TemplateSize kAboutBoxSize{218, 142};

inline constexpr std::array<ControlTemplate, 4> kAboutBoxControls{{
    {about_control::kWebLink, ControlKind::kLink, {73, 97, 71, 11}},
    {about_control::kCompanyName, ControlKind::kStatic, {50, 81, 123, 11}},
    {about_control::kVersionText, ControlKind::kStatic, {18, 63, 128, 8}},
    {about_control::kOk, ControlKind::kPushButton, {79, 113, 48, 14}},
}};

// The company name's control grows by this many pixels on each side.
inline constexpr int kAboutCompanyGrowth = 40;

}  // namespace brelmox
