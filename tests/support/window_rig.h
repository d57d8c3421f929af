// SPDX-License-Identifier: MIT
#pragma once
// The session rig (rig/session_rig.h) with the main window beside it: the session's events shown
// in a watched window through the window's words, as the dialogs show them, so that a test checks
// what the user sees.

#include <utility>

#include "rig/session_rig.h"
#include "session/window_words.h"
#include "tests/support/watched_window.h"

namespace brelmox::test {

// Made before the session, which tells the view, and gone after it.
struct ShownWindow {
  WatchedWindow window;
  WindowWords view{window};
};

class WindowRig : public ShownWindow, public SessionRig {
 public:
  explicit WindowRig(DeviceStrings strings = {}, bool plugNow = true,
                     SimUpdateDevice::Timing timing = SimUpdateDevice::Timing::kInstant)
      : SessionRig(std::move(strings), plugNow, timing, &view) {
    // The window's initialisation, as the dialogs' shell makes it.
    view.ShowInitialWindow();
    view.SetProgressRange(UpdateSession::kDefaultProgressRange);
  }
};

}  // namespace brelmox::test
