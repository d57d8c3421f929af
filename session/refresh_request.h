// SPDX-License-Identifier: MIT
#pragma once
// The request for a button refresh at the next device tick. Setting it and the refresh's
// test-and-clear are single atomic operations, so no request is lost between them.

#include <atomic>

namespace brelmox {

class RefreshRequest {
 public:
  void Set() { flag_.store(true); }
  // True when a refresh was requested; clears the request in the same step.
  bool TakeIfSet() { return flag_.exchange(false); }
  bool IsSet() const { return flag_.load(); }

 private:
  std::atomic<bool> flag_{false};
};

}  // namespace brelmox
