// SPDX-License-Identifier: MIT
#include "hid/platform/linux/bounded_node_opener.h"

#include <cerrno>
#include <condition_variable>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "hid/platform/linux/descriptor_closer.h"
#include "hid/thread_safety.h"

namespace brelmox {

// Runs each open on a detached thread while the caller waits for at most bound_. Both sides hold
// Shared and Attempt through shared_ptr, so either may finish first, and the opener may be
// destroyed meanwhile. The mutex decides who gets the descriptor: Open returns it if done was set
// in time, otherwise Open sets abandoned and Run passes it to the closer.
struct BoundedNodeOpener::Shared {
  Shared(NodeOpener openArg, std::shared_ptr<DescriptorCloser> closerArg)
      : open(std::move(openArg)), closer(std::move(closerArg)) {}

  const NodeOpener open;
  const std::shared_ptr<DescriptorCloser> closer;
  Mutex mutex;
  std::condition_variable ended;
  std::set<std::string> inFlight GUARDED_BY(mutex);  // paths with an open that has not returned
};

// One open, as its caller and its thread share it (under Shared::mutex).
struct BoundedNodeOpener::Attempt {
  bool done = false;       // returned, and the caller still waits for it
  bool abandoned = false;  // the caller has given up on it
  int fd = -1;
  int error = 0;
};

BoundedNodeOpener::BoundedNodeOpener(NodeOpener open, std::shared_ptr<DescriptorCloser> closer,
                                     std::chrono::milliseconds bound)
    : shared_(std::make_shared<Shared>(std::move(open), std::move(closer))), bound_(bound) {}

BoundedNodeOpener::~BoundedNodeOpener() = default;

int BoundedNodeOpener::Open(const std::string& path, int flags) {
  {
    MutexLock lock(shared_->mutex);
    // insert reports false for a path already present, which limits each path to one open in
    // flight.
    if (!shared_->inFlight.insert(path).second) {
      errno = EBUSY;
      return -1;
    }
  }
  const auto attempt = std::make_shared<Attempt>();
  try {
    // The path is captured by value because the thread can outlive the caller's string after a
    // time-out.
    std::thread([shared = shared_, attempt, path, flags] {
      Run(shared, attempt, path, flags);
    }).detach();
  } catch (const std::system_error&) {
    MutexLock lock(shared_->mutex);
    shared_->inFlight.erase(path);
    errno = EAGAIN;
    return -1;
  }

  MutexLock lock(shared_->mutex);
  // The predicate is tested once more at the time-out, so an open that ends right at the bound
  // still counts. It also filters wake-ups meant for other paths, as all attempts share one
  // condition variable.
  if (!shared_->ended.wait_for(lock.ForWait(), bound_,
                               [&]() REQUIRES(shared_->mutex) { return attempt->done; })) {
    attempt->abandoned = true;
    errno = ETIMEDOUT;
    return -1;
  }
  // errno is per thread, so the worker's value has to be carried over to the caller.
  errno = attempt->error;
  return attempt->fd;
}

void BoundedNodeOpener::Run(const std::shared_ptr<Shared>& shared,
                            const std::shared_ptr<Attempt>& attempt, const std::string& path,
                            int flags) {
  const int fd = shared->open(path, flags);
  const int error = errno;
  MutexLock lock(shared->mutex);
  shared->inFlight.erase(path);
  if (attempt->abandoned) {
    // Close may run the close on this thread when it cannot start one, and holding the mutex would
    // then block every other Open.
    lock.Unlock();
    if (fd >= 0) shared->closer->Close(fd);
    return;
  }
  attempt->done = true;
  attempt->fd = fd;
  attempt->error = error;
  shared->ended.notify_all();
}

}  // namespace brelmox
