// SPDX-License-Identifier: MIT
#pragma once
// The main window's presenter: the update session over the threaded link, its events shown in
// the window through EventView, and the window's initialisation. Both dialogs drive it through
// their shell (ui/dialog_shell.h): each implements WindowPort, runs the three timers, forwards
// clicks and device notices, and calls OnClose/EndDialog at the end. The rules of threads and
// locks are the session's (session/update_session.h); WindowPort calls made on a worker (status
// text, progress) must be posted by the front end and never waited for.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "hid/platform/hid_platform.h"
#include "hid/presence_events.h"
#include "protocol/transfer_events.h"
#include "session/report_observer.h"
#include "session/update_session.h"
#include "ui/window_port.h"

namespace brelmox {

class SupportLogStore;

struct MainDialogOptions {
  // The two 50 ms waits of the window thread (after a watchdog close, and in OnClose). Tests
  // inject a recorder; empty means std::this_thread::sleep_for.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Optional; not owned; must outlive the logic. Costs nothing when null.
  ReportObserver* observer = nullptr;
  // The core's events, for a listener beside the window, after the window has been told.
  // Optional; not owned; must outlive the logic. Transfer events come on any thread inside the
  // session's serialisation (return quickly, never call back into the logic); presence events
  // on the window thread.
  TransferEvents* transferEvents = nullptr;
  PresenceEvents* presenceEvents = nullptr;
  // Where the session keeps a log of each update Start begins (session/support_log.h).
  // Optional; not owned; must outlive the logic.
  SupportLogStore* supportLog = nullptr;
};

class MainDialogLogic {
 public:
  // `platform`, `window` and `noticeReceiver` are not owned and must outlive this object.
  // `noticeReceiver` is what the link registers for device notices; the front end forwards each
  // notice it receives to OnDeviceChange on its window thread.
  MainDialogLogic(HidPlatform& platform, WindowPort& window, DeviceNoticeReceiver& noticeReceiver,
                  MainDialogOptions options = {});
  // Ends the dialog (EndDialog) if the front end has not: the link is closed and its workers
  // have ended before any member goes away.
  ~MainDialogLogic();

  MainDialogLogic(const MainDialogLogic&) = delete;
  MainDialogLogic& operator=(const MainDialogLogic&) = delete;

  // The window's initialisation: sets every control text (device text "disconnect", firmware
  // text empty, instructions, web link...), initialises the session, disables Start and takes
  // the progress range. The front end then starts the three timers and sets the title and
  // geometry.
  void OnInitDialog(int progressRange = UpdateSession::kDefaultProgressRange);

  // The session's entry points (session/update_session.h), its events shown in the window.
  void OnTimer(int timerId);
  void OnStartClicked();
  // Browse: the front end asks BrowseAllowed() (false while an update runs), shows its file
  // dialog, and on OK hands the chosen path to SelectImageFile.
  bool BrowseAllowed() const;
  bool SelectImageFile(const std::string& path);
  // About: the front end shows its About box only when this is true (no update running).
  bool AboutAllowed() const;
  void OnDeviceChange(const DeviceNotice& notice);
  void OnClose();
  void EndDialog();
  // Any thread.
  SessionSnapshot Snapshot() const;
  bool TimerHasWork(int timerId) const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace brelmox
