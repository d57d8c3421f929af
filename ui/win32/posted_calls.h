#pragma once
// Changes to the window made from any thread, applied on the window thread in the order they
// were made. A call on the window thread runs at once (after whatever is still queued); a call
// from another thread is queued and the window thread is woken to apply it, without waiting.

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace brelmox::win32 {

class PostedCalls {
 public:
  // `wake` asks the window thread to call ApplyQueued soon (for example by posting it a
  // message); it is called once for each run of calls queued while none was pending.
  explicit PostedCalls(std::function<void()> wake)
      : windowThread_(std::this_thread::get_id()), wake_(std::move(wake)) {}

  void Apply(std::function<void()> change);
  // Window thread: applies every queued change.
  void ApplyQueued();

 private:
  const std::thread::id windowThread_;
  const std::function<void()> wake_;
  std::mutex lock_;
  std::deque<std::function<void()>> queued_;  // guarded by lock_
};

}  // namespace brelmox::win32
