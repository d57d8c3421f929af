// SPDX-License-Identifier: MIT
#pragma once
// The window as every thread may call it. The session's words reach the window from the window
// thread and from the link's workers, and device notices come from any thread; a window may be
// touched only on its own thread. PostedWindow stands between them, in front of any front end's
// window:
//  - A call made on the window thread first applies everything still queued, then itself, at
//    once and in the caller's stack.
//  - A call made on any other thread is queued and the caller goes on: it never waits for the
//    window thread. When the queue turns from empty to non-empty, the wake-up runs once, on the
//    calling thread; the front end answers it by calling ApplyQueued on its window thread.
// Every call therefore reaches the window in the order the calls were made, whichever thread
// made them (calls from two threads at once are ordered by whichever takes the queue first).
//
// The front end supplies the window itself (a MainWindow that draws at once and is only ever
// called on the window thread), what to do with a device notice there (hand it to
// UpdateSession::OnDeviceChange), and the wake-up, which must not block and must not call
// ApplyQueued itself:
//  - Qt: QMetaObject::invokeMethod(dialog, "ApplyPosted", Qt::QueuedConnection), a slot that
//    calls ApplyQueued;
//  - Win32: PostMessage(dialogWindow, WM_APP + n, 0, 0), and the dialog procedure calls
//    ApplyQueued when that message arrives;
//  - a terminal tool: set a flag under a mutex and notify a condition variable its loop waits
//    on, then ApplyQueued on the loop's thread.
// A front end may also call ApplyQueued whenever it likes on the window thread (for example on
// every timer tick): a wake-up that finds the queue empty does nothing.
//
// The window thread is the thread that constructs the PostedWindow. ApplyQueued may be entered
// again from inside an applied call (a modal message box that keeps delivering timer ticks):
// the inner call goes on with the queue where the outer one stood, so nothing is applied twice.

#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "hid/platform/hid_platform.h"
#include "session/window_words.h"

namespace brelmox {

class PostedWindow final : public MainWindow, public DeviceNoticeReceiver {
 public:
  // `window` is not owned and must outlive this object; it is called on the window thread only.
  // `onNotice` runs on the window thread; `wake` on whichever thread queued the first call.
  PostedWindow(MainWindow& window, std::function<void(const DeviceNotice&)> onNotice,
               std::function<void()> wake);

  PostedWindow(const PostedWindow&) = delete;
  PostedWindow& operator=(const PostedWindow&) = delete;

  // MainWindow and DeviceNoticeReceiver: any thread, as above.
  void SetText(WindowItem item, std::string_view text, bool news) override;
  void Enable(WindowItem item, bool enabled) override;
  void SetProgress(int position) override;
  void ShowMessage(std::string_view text) override;
  void PostDeviceNotice(DeviceNotice notice) override;
  // Any other call the window thread must make, in order with the window's: any thread, as
  // above.
  void Post(std::function<void()> call);

  // Window thread only: applies every queued call, oldest first, including calls queued while
  // it runs.
  void ApplyQueued();

  // Whether the caller runs on the window thread.
  bool OnWindowThread() const { return std::this_thread::get_id() == windowThread_; }

 private:
  MainWindow& window_;
  std::function<void(const DeviceNotice&)> onNotice_;
  std::function<void()> wake_;
  const std::thread::id windowThread_;
  std::mutex mutex_;
  std::deque<std::function<void()>> queued_;  // guarded by mutex_
};

}  // namespace brelmox
