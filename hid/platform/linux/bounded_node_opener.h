// SPDX-License-Identifier: MIT
#pragma once
// Opens device nodes without letting the caller wait for long.
//
// Opening a hidraw node can block for seconds: while the kernel holds a write that the device
// does not take, every open of a hidraw node waits for it. The window thread opens nodes, and it
// must not freeze behind the kernel, so each open runs on a thread of its own and the caller
// waits for it only up to a short bound. An open that has not returned by then goes on alone and
// hands its descriptor, when it finally gets one, to the DescriptorCloser; until it returns, no
// other open of the same path starts (the path is busy), so repeated tries while the kernel
// holds the node make no more threads.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace brelmox {

class DescriptorCloser;

// Opens a device node as open(2) does (path and O_* flags); a descriptor, or -1 with errno set.
using NodeOpener = std::function<int(const std::string& path, int flags)>;

// How long the window thread waits for an open: far above what opening a node takes, far below
// what a user would notice as a freeze.
inline constexpr std::chrono::milliseconds kNodeOpenBound{250};

class BoundedNodeOpener {
 public:
  BoundedNodeOpener(NodeOpener open, std::shared_ptr<DescriptorCloser> closer,
                    std::chrono::milliseconds bound);
  // Never waits for an open in flight: it ends on its own.
  ~BoundedNodeOpener();
  BoundedNodeOpener(const BoundedNodeOpener&) = delete;
  BoundedNodeOpener& operator=(const BoundedNodeOpener&) = delete;

  // A descriptor, or -1 with errno set: the open's own error; ETIMEDOUT when it has not returned
  // within the bound; EBUSY when an earlier open of `path` has not returned yet; EAGAIN when no
  // thread could be started.
  int Open(const std::string& path, int flags);

 private:
  struct Shared;
  struct Attempt;
  static void Run(const std::shared_ptr<Shared>& shared, const std::shared_ptr<Attempt>& attempt,
                  const std::string& path, int flags);

  const std::shared_ptr<Shared> shared_;  // also held by every open in flight
  const std::chrono::milliseconds bound_;
};

}  // namespace brelmox
