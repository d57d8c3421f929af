#pragma once
// The two dialog templates as data: each control's id, kind and rectangle in dialog units,
// in template order (which is also the tab order), and the main window's fixed pixel
// adjustments applied after the conversion to pixels.

#include <array>

#include "ui/qt/dialog_units.h"

namespace brelmox {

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
// The main window is this many pixels taller than its template.
inline constexpr int kMainWindowExtraHeight = 30;

inline constexpr std::array<ControlTemplate, 14> kMainWindowControls{{
    {1001, ControlKind::kPushButton, {220, 42, 41, 14}},
    {1002, ControlKind::kPushButton, {78, 62, 46, 13}},
    {1003, ControlKind::kStatic, {60, 10, 154, 10}},
    {1007, ControlKind::kProgressBar, {10, 82, 250, 12}},
    {1008, ControlKind::kStatic, {10, 98, 151, 12}},
    {1016, ControlKind::kStatic, {11, 9, 37, 10}},
    {1014, ControlKind::kPathBox, {49, 42, 164, 14}},
    {1017, ControlKind::kStatic, {11, 25, 37, 10}},
    {1018, ControlKind::kStatic, {60, 25, 154, 9}},
    {1019, ControlKind::kStatic, {11, 44, 35, 9}},
    {1015, ControlKind::kPushButton, {147, 62, 46, 13}},
    {1020, ControlKind::kFramedStatic, {10, 113, 250, 79}},
    {1021, ControlKind::kStatic, {22, 200, 139, 9}},
    {1022, ControlKind::kLink, {166, 200, 70, 9}},
}};

// A pixel adjustment of one control's edges; later steps start from earlier ones' result.
struct LayoutStep {
  int id;
  int left;
  int top;
  int right;
  int bottom;
};

inline constexpr std::array<LayoutStep, 9> kMainWindowLayoutSteps{{
    {1016, 0, 0, 10, 0},   // label 10 pixels wider
    {1017, 0, 0, 20, 0},   // label 20 pixels wider
    {1003, 10, 0, 10, 0},  // device text 10 pixels to the right
    {1018, 10, 0, 10, 0},  // firmware text 10 pixels to the right
    {1020, 0, 0, 0, 30},   // instruction text 30 pixels taller
    {1021, 0, 30, 0, 30},  // label 30 pixels lower
    {1022, 0, 30, 0, 30},  // web link 30 pixels lower
    {1021, 39, 0, 0, 0},   // label loses 39 pixels on its left
    {1022, -39, 0, 0, 0},  // web link gains 39 pixels on its left
}};

// --- The About box ---

inline constexpr TemplateSize kAboutBoxSize{218, 142};

inline constexpr std::array<ControlTemplate, 4> kAboutBoxControls{{
    {1024, ControlKind::kLink, {73, 97, 71, 11}},
    {1025, ControlKind::kStatic, {50, 81, 123, 11}},
    {1027, ControlKind::kStatic, {18, 63, 128, 8}},
    {1031, ControlKind::kPushButton, {79, 113, 48, 14}},
}};

// The company name's control grows by this many pixels on each side.
inline constexpr int kAboutCompanyGrowth = 40;

}  // namespace brelmox
