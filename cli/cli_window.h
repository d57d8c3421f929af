#pragma once
// The tool's stand-in for the main window. The logic calls it as it would call the dialog,
// from the window thread or from a link worker; every call only appends an event to a queue,
// so no caller ever waits for the tool's loop, which takes the events on its own thread and
// prints what they mean. Device notices arrive the same way.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hid/platform/hid_platform.h"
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
  // Any thread; never blocks beyond appending to the queue.
  void SetControlText(int controlId, std::string_view text) override;
  void EnableControl(int controlId, bool enabled) override;
  void SetProgress(int position) override;
  // A modal message on a terminal tool: recorded like the rest, returns at once.
  void ShowMessage(std::string_view text) override;
  void PostDeviceNotice(DeviceNotice notice) override;

  // The events since the last call, in the order they came. Waits at most until `deadline`
  // for the first one.
  std::vector<WindowEvent> TakeEvents(std::chrono::steady_clock::time_point deadline);
  std::vector<WindowEvent> TakeEvents() { return TakeEvents({}); }

 private:
  void Push(WindowEvent event);

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<WindowEvent> events_;
};

}  // namespace brelmox::cli
