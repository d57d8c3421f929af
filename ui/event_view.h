// SPDX-License-Identifier: MIT
#pragma once
// The session's events in the main window (session/window_words.h), each item addressed by its
// control id: the one place below the toolkits that knows which control shows what.

#include "session/window_words.h"
#include "ui/window_port.h"

namespace brelmox {

// The window's words as WindowPort calls.
class ControlSink : public WindowSink {
 public:
  explicit ControlSink(WindowPort& window) : window_(window) {}
  void SetText(WindowItem item, std::string_view text) override;
  void Enable(WindowItem item, bool enabled) override;
  void SetProgress(int position) override { window_.SetProgress(position); }
  void ShowMessage(std::string_view text) override { window_.ShowMessage(text); }

  // The control that shows an item.
  static int ControlOf(WindowItem item);

 private:
  WindowPort& window_;
};

class EventView final : private ControlSink, public WindowWords {
 public:
  explicit EventView(WindowPort& window)
      : ControlSink(window), WindowWords(static_cast<ControlSink&>(*this)) {}
};

}  // namespace brelmox
