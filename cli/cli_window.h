// SPDX-License-Identifier: MIT
#pragma once
// The tool's stand-in for the main window. The logic calls it as it would call the dialog,
// from the window thread (the tool's loop, which constructs it) or from a link worker, through
// a PostedWindow: no caller ever waits for the loop, which takes the events in the order they
// were made and prints what they mean. Device notices arrive the same way.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "ui/posted_window.h"
#include "ui/window_port.h"

namespace brelmox::cli {

struct WindowEvent {
  enum class Kind { kText, kEnable, kProgress, kMessage, kNotice };
  Kind kind = Kind::kText;
  int controlId = 0;     // kText, kEnable
  std::string text;      // kText, kMessage
  bool enabled = false;  // kEnable
  int position = 0;      // kProgress
  DeviceNotice notice;   // kNotice
};

class CliWindow final : public WindowPort, public DeviceNoticeReceiver {
 public:
  CliWindow();

  // Any thread; never blocks beyond queueing the call.
  void SetControlText(int controlId, std::string_view text) override;
  void EnableControl(int controlId, bool enabled) override;
  void SetProgress(int position) override;
  // A modal message on a terminal tool: recorded like the rest, returns at once.
  void ShowMessage(std::string_view text) override;
  void PostDeviceNotice(DeviceNotice notice) override;

  // The loop's thread: the events since the last call, in the order they came. Waits at most
  // until `deadline` for the first one.
  std::vector<WindowEvent> TakeEvents(std::chrono::steady_clock::time_point deadline);
  std::vector<WindowEvent> TakeEvents() { return TakeEvents({}); }

 private:
  // Records each call as an event; the PostedWindow calls it on the loop's thread only.
  class Recorder final : public WindowPort {
   public:
    void SetControlText(int controlId, std::string_view text) override;
    void EnableControl(int controlId, bool enabled) override;
    void SetProgress(int position) override;
    void ShowMessage(std::string_view text) override;

    std::vector<WindowEvent> events;
  };

  Recorder recorder_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakeUp_ = false;  // guarded by mutex_
  PostedWindow posted_;
};

}  // namespace brelmox::cli
