// SPDX-License-Identifier: MIT
#pragma once
// What both dialogs sequence around the update session, once and without a toolkit: the session
// over the threaded link, its words (session/window_words.h) posted to the window the link's
// workers may call, the window's opening (layout steps, the session's initialisation, the
// timers, the title), the timers it asks for, the Start, Browse and About gates with the file
// dialog's title and filters, the close box and the end. A toolkit dialog draws (the screen, a
// MainWindow that maps each item to its control), forwards its input to the shell, and serves
// the DialogHost calls. The rules of threads and locks are the session's
// (session/update_session.h).
//
// Timers. The session schedules its timers (session/update_session.h) and asks the host for one
// wake-up at a time; the host answers with its toolkit's one-shot timer and the shell's OnWake.
// The device timer is due every 100 ms from Open to End; the progress and watchdog timers only
// while they have work, from a Start that begins a transfer until the tick that finds nothing
// left to do.
//
// Focus. While an update runs the focus rests on the progress bar, which a screen reader reads
// with its value, from the Start that begins it; a control is never left with the focus while it
// is disabled (a disabled control takes no key, so the window would take none either). When the
// update's buttons return, the focus goes back to Start, or to Browse while Start is off, unless
// the user has put it on another control meanwhile.
//
// Closing. However a close is asked for (Escape, Enter, the close box, the system menu, Alt+F4),
// while an update runs the owner is asked first, No by default: a key pressed by mistake must not
// leave a device half written. The update goes on while the question is up; should it end
// meanwhile, the question is withdrawn and the window stays, showing how it ended (there is
// nothing left to stop), and the next close asks nothing.
//
// Support log. Given a store (MainDialogOptions::supportLog), the session logs each update that
// Start begins (session/support_log.h) and hands the log to the store on the window thread: at the
// first timer tick after the update ended, or as the window ends.
//
// Threads. Everything here runs on the window thread, except Port() and Notices(), which any
// thread may call (see ui/posted_window.h). Calls queued by other threads are applied before
// every timer tick and before Start, so Start sees a device removal that was already queued.

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "hid/platform/hid_platform.h"
#include "hid/threaded_link.h"
#include "session/update_session.h"
#include "session/window_words.h"
#include "ui/control_ids.h"
#include "ui/main_window_layout.h"
#include "ui/posted_window.h"

namespace brelmox {

inline constexpr std::string_view kMainWindowTitle = "Brelmox Updater";
// What a close in mid-update asks.
inline constexpr std::string_view kCloseQuestion =
    "An update is running. Stop it and close? The device will need the update again.";

// One entry of the file dialog's type list: the name shown and the system's pattern.
struct FileFilter {
  std::string_view name;
  std::string_view pattern;  // "*.*" is every file, also those without a dot
};

// What Browse asks the file dialog for.
struct FileDialogRequest {
  std::string_view title;
  std::array<FileFilter, 3> filters;  // the first is selected
};

// What a dialog's session may be given besides its window.
struct MainDialogOptions {
  // The two 50 ms waits of the window thread (after a watchdog close, and in OnClose). Tests
  // inject a recorder; empty means std::this_thread::sleep_for.
  std::function<void(std::chrono::milliseconds)> sleep;
  // Optional; not owned; must outlive the shell. Costs nothing when null.
  ReportObserver* observer = nullptr;
  // The session's events, for a listener beside the window, after the window has been told.
  // Optional; not owned; must outlive the shell. Called as the session says
  // (session/session_events.h).
  SessionEvents* events = nullptr;
  // Where the session keeps a log of each update Start begins (session/support_log.h).
  // Optional; not owned; must outlive the shell.
  SupportLogStore* supportLog = nullptr;
};

inline constexpr FileDialogRequest kBrowseRequest{
    "open",
    {{{" Firmware Files", "*.dfu"}, {"Binary Files", "*.bin"}, {"All Files", "*.*"}}},
};

// What a toolkit does for the shell, on the window thread; as the session's timer port, its
// one-shot timer calls DialogShell::OnWake.
class DialogHost : public TimerPort {
 public:
  virtual void SetWindowTitle(std::string_view title) = 0;
  // The window grows by this many pixels downwards.
  virtual void GrowWindow(int extraHeight) = 0;
  // Moves one control's edges by the step's pixels.
  virtual void AdjustControl(const LayoutStep& step) = 0;
  // The progress bar's range (maximum less minimum) as the window built it.
  virtual int ProgressRange() = 0;
  // The modal file dialog; the chosen path's bytes as the file system names the file, or
  // nothing when it was cancelled.
  virtual std::optional<std::string> ChooseFile(const FileDialogRequest& request) = 0;
  // The modal About box.
  virtual void ShowAboutBox() = 0;
  // The control that has the keyboard focus, by its id in ui/control_ids.h; 0 when none of the
  // window's controls has it.
  virtual int FocusedControl() = 0;
  // Gives a control the keyboard focus, as the window's own keyboard handling would.
  virtual void FocusControl(int controlId) = 0;
  // A modal question over the window with Yes and No, No the default; true for Yes. The
  // window's timers and posted calls go on meanwhile. False, as No, once WithdrawQuestion has
  // closed it.
  virtual bool AskYesNo(std::string_view question) = 0;
  // Closes the question AskYesNo shows, as if it were answered No.
  virtual void WithdrawQuestion() = 0;
};

class DialogShell {
 public:
  // `screen` draws at once and is called on the window thread only; `wake` asks the toolkit to
  // call ApplyQueued on its window thread soon (it must not block, nor apply anything itself).
  // All references are not owned and must outlive the shell.
  DialogShell(HidPlatform& platform, MainWindow& screen, DialogHost& host,
              std::function<void()> wake, MainDialogOptions options = {});
  // The session ends (its link closed, its workers joined) if End has not.
  ~DialogShell() = default;

  DialogShell(const DialogShell&) = delete;
  DialogShell& operator=(const DialogShell&) = delete;

  // Once the controls exist: the layout steps, the session's initialisation, the timers, the
  // title.
  void Open();

  // Input the toolkit forwards: its one-shot timer, and one tick of a timer by hand (tests).
  void OnWake();
  void OnTimer(int timerId);
  void OnStartClicked();
  void OnBrowseClicked();
  // Files dropped on the window: the first is chosen (ChooseImageFile), the rest passed over.
  // Returns whether one was chosen.
  bool OnFilesDropped(std::span<const std::string> paths);
  // Whether a file dropped now would be taken: not while an update runs, when Browse is
  // disabled. A toolkit that can refuse a drag before the drop asks this.
  bool DropAllowed() const { return !session_.Updating(); }
  // Chooses a file as Browse does once its file dialog has answered: the same loader checks,
  // message box and firmware text; refused (false) while an update runs. Browse, a drop and
  // the program's FILE argument all choose through here.
  bool ChooseImageFile(const std::string& path);
  void OnAboutClicked();
  // Every close request, before anything else: whether the window may end now. While an update
  // runs the owner is asked (see Closing above); once agreed, true for good, so a close that
  // reaches the toolkit's own close path asks once.
  bool ConfirmClose();
  // The close box, before the window ends.
  void OnCloseBox();
  // However the window ends (close box, Escape, Enter): the link closes and the timers sleep.
  // Idempotent.
  void End();
  // The toolkit's answer to the wake-up; also safe to call at any time on the window thread.
  void ApplyQueued() { posted_.ApplyQueued(); }

  // The window as the session's words and the link's workers reach it, from any thread.
  MainWindow& Window() { return posted_; }
  // Where device notices arrive, from any thread; they reach the session on the window thread.
  DeviceNoticeReceiver& Notices() { return posted_; }
  SessionSnapshot Snapshot() const { return session_.Snapshot(); }
  // Whether the session has this timer scheduled now.
  bool TimerRunning(int timerId) const { return session_.TimerScheduled(timerId); }

 private:
  // Hears the session after the window's words: once an update's buttons return, the focus goes
  // back to them; once the update has ended, a close question still up is withdrawn.
  class UpdateEndWatch final : public SessionEvents {
   public:
    explicit UpdateEndWatch(DialogShell& shell) : shell_(shell) {}
    void OnButtons(const ButtonStates& buttons) override;
    void OnUpdateEnded(TransferOutcome outcome) override;
    // Start began an update.
    void Began() { returnFocus_ = true; }

   private:
    DialogShell& shell_;
    bool returnFocus_ = false;  // an update took the focus and a button has not had it back
  };
  // The focus onto the progress bar, unless it rests there or on the status line already, or
  // on an enabled control the user chose (only the buttons go off).
  void FocusOnProgress();

  DialogHost& host_;
  UpdateEndWatch updateEndWatch_{*this};
  bool questionUp_ = false;   // the close question is shown
  bool closeAgreed_ = false;  // the owner agreed to stop the update; the window is ending
  PostedWindow posted_;
  WindowWords words_;
  ThreadedLink link_;
  UpdateSession session_;  // last: it goes first, and its link's workers call into the above
};

}  // namespace brelmox
