// SPDX-License-Identifier: MIT
#pragma once
// The window operations that the dialogs' presenter calls. Both dialogs and the tests' recorder
// implement them; the presenter never sees a toolkit.

#include <string_view>

namespace brelmox {

// Control ids of the main window, the numbers the logic addresses controls by.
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

}  // namespace control

class WindowPort {
 public:
  virtual ~WindowPort() = default;

  // Replaces the text of a control (8-bit text). May be called from any thread: a call made
  // off the window thread is handed to the window thread and never waited for.
  virtual void SetControlText(int controlId, std::string_view text) = 0;
  // Enables or disables a control. Window thread.
  virtual void EnableControl(int controlId, bool enabled) = 0;
  // Sets the progress bar's position within 0 to its range. Any thread, as SetControlText.
  virtual void SetProgress(int position) = 0;
  // Shows a modal warning with an OK button and returns when it is closed. Window thread.
  virtual void ShowMessage(std::string_view text) = 0;
};

}  // namespace brelmox
