// SPDX-License-Identifier: MIT
#pragma once
// The main window's fixed pixel adjustments, made after its template has been converted to
// pixels, the same for every toolkit.

#include <array>

#include "ui/control_ids.h"

namespace brelmox {

// The main window is this many pixels taller than its template.
inline constexpr int kMainWindowExtraHeight = 30;

// A pixel adjustment of one control's edges; later steps start from earlier ones' result.
struct LayoutStep {
  int id;
  int left;
  int top;
  int right;
  int bottom;
};

inline constexpr std::array<LayoutStep, 9> kMainWindowLayoutSteps{{
    {control::kDeviceLabel, 0, 0, 10, 0},    // label 10 pixels wider
    {control::kFirmwareLabel, 0, 0, 20, 0},  // label 20 pixels wider
    {control::kDeviceText, 10, 0, 10, 0},    // device text 10 pixels to the right
    {control::kFirmwareText, 10, 0, 10, 0},  // firmware text 10 pixels to the right
    {control::kInstructions, 0, 0, 0, 30},   // instruction text 30 pixels taller
    {control::kUpdateHint, 0, 30, 0, 30},    // label 30 pixels lower
    {control::kWebLink, 0, 30, 0, 30},       // web link 30 pixels lower
    {control::kUpdateHint, 39, 0, 0, 0},     // label loses 39 pixels on its left
    {control::kWebLink, -39, 0, 0, 0},       // web link gains 39 pixels on its left
}};

}  // namespace brelmox
