// SPDX-License-Identifier: MIT
#pragma once
// Lock rules the compiler checks. Clang's thread-safety analysis (the `threadsafety` preset
// builds with -Wthread-safety -Werror) proves that a field GUARDED_BY a mutex is touched only
// while it is held, and that a function that REQUIRES or EXCLUDES a lock is called accordingly.
// libstdc++'s std::mutex carries no annotations, so the mutexes these rules name are this
// Mutex, held through MutexLock; both are std::mutex and std::unique_lock underneath, and other
// compilers see nothing else.

#include <mutex>

#if defined(__clang__)
#define BRELMOX_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define BRELMOX_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) BRELMOX_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY BRELMOX_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) BRELMOX_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) BRELMOX_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define EXCLUDES(...) BRELMOX_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
#define ACQUIRE(...) BRELMOX_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) BRELMOX_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))

namespace brelmox {

class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex from construction to destruction; Unlock and Lock give it up and take it again
// in between.
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void Unlock() RELEASE() { lock_.unlock(); }
  void Lock() ACQUIRE() { lock_.lock(); }
  // What a std::condition_variable waits on: the wait gives the lock up and has it again when
  // it returns, so the analysis may go on taking it as held. A wait's predicate is a function
  // of its own: give it REQUIRES(the mutex).
  std::unique_lock<std::mutex>& ForWait() { return lock_; }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace brelmox
