// SPDX-License-Identifier: MIT
#pragma once
// The tool's stand-in for the main window. The logic calls it as it would call the dialog,
// from the window thread (the tool's loop, which constructs it) or from a link worker, through
// a PostedWindow: no caller ever waits for the loop, which takes the events in the order they
// were made and acts on them. The tool acts on the core's typed events and the loader's
// messages; the window's texts, buttons and bar are the dialogs' business and are dropped here.
// Device notices arrive the same way.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "hid/platform/hid_platform.h"
#include "hid/presence_events.h"
#include "protocol/transfer_events.h"
#include "ui/posted_window.h"
#include "ui/window_port.h"

namespace brelmox::cli {

struct WindowEvent {
  enum class Kind { kStatus, kDevice, kMessage, kNotice };
  Kind kind = Kind::kStatus;
  TransferStatus status{};  // kStatus
  bool connected = false;   // kDevice: a device was found, or there is none
  std::string text;         // kMessage
  DeviceNotice notice;      // kNotice
};

class CliWindow final : public WindowPort,
                        public DeviceNoticeReceiver,
                        public TransferEvents,
                        public PresenceEvents {
 public:
  CliWindow();

  // The window's texts, buttons and bar: nothing to do.
  void SetControlText(int, std::string_view) override {}
  void EnableControl(int, bool) override {}
  void SetProgress(int) override {}
  // A modal message on a terminal tool: recorded like the rest, returns at once.
  void ShowMessage(std::string_view text) override;
  void PostDeviceNotice(DeviceNotice notice) override;
  // The core's events; any thread, never blocking beyond queueing them.
  void OnTransferStatus(TransferStatus status) override;
  void OnTransferProgress(std::uint16_t, std::uint16_t) override {}
  void OnProgressFull() override {}
  void OnButtonsChanged() override {}
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;

  // The loop's thread: the events since the last call, in the order they came. Waits at most
  // until `deadline` for the first one.
  std::vector<WindowEvent> TakeEvents(std::chrono::steady_clock::time_point deadline);
  std::vector<WindowEvent> TakeEvents() { return TakeEvents({}); }

 private:
  // Records the messages; the PostedWindow calls it on the loop's thread only.
  class Recorder final : public WindowPort {
   public:
    void SetControlText(int, std::string_view) override {}
    void EnableControl(int, bool) override {}
    void SetProgress(int) override {}
    void ShowMessage(std::string_view text) override;

    std::vector<WindowEvent> events;
  };

  // Records `event` on the loop's thread, in order with the window's calls.
  void Record(WindowEvent event);
  void RecordDevice(bool connected);

  Recorder recorder_;
  std::mutex mutex_;
  std::condition_variable woken_;
  bool wakeUp_ = false;  // guarded by mutex_
  PostedWindow posted_;
};

}  // namespace brelmox::cli
