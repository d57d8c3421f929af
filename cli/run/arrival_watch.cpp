// SPDX-License-Identifier: MIT
#include "cli/run/arrival_watch.h"

#include <algorithm>

#include "hid/interface_name.h"

namespace brelmox::cli {

// Turns device notices and periodic listings into lists of paths that left and devices that
// arrived. PostDeviceNotice queues notices under the mutex and wakes Wait; the owner's thread then
// calls Take, which drains the queue, applies the removals and lists the interfaces if something
// calls for it. A path in handled_ is not opened again until it leaves or LookAgain drops it.
ArrivalWatch::ArrivalWatch(HidPlatform& platform, NoticeFanOut& notices)
    : platform_(platform), notices_(notices) {
  notices_.Register(this, this);
}

ArrivalWatch::~ArrivalWatch() {
  notices_.Register(this, nullptr);
}

void ArrivalWatch::PostDeviceNotice(DeviceNotice notice) {
  if (!notice.isDeviceInterface || notice.event == DeviceNotice::Event::kOther) return;
  {
    std::lock_guard lock(mutex_);
    queued_.push_back(std::move(notice));
  }
  posted_.notify_all();
}

void ArrivalWatch::Wait(std::chrono::milliseconds period) {
  std::unique_lock lock(mutex_);
  // The predicate also catches a notice queued before the wait began. Wait leaves the queue as it
  // is.
  posted_.wait_for(lock, period, [this] { return !queued_.empty(); });
}

ArrivalWatch::Changes ArrivalWatch::Take() {
  std::vector<DeviceNotice> notices;
  {
    std::lock_guard lock(mutex_);
    // The swap keeps the lock short: notices can still be posted while devices are being opened
    // below.
    notices.swap(queued_);
  }
  Changes changes;
  // Removals go before the listing, so a unit unplugged and plugged in again between two calls is
  // reported both as removed and as arrived.
  for (const DeviceNotice& notice : notices) {
    if (notice.event == DeviceNotice::Event::kRemoveComplete) Forget(notice.interfaceName, changes);
  }
  const Clock::time_point now = Clock::now();
  const bool againDue = std::any_of(again_.begin(), again_.end(),
                                    [now](const auto& entry) { return entry.second <= now; });
  if (!notices.empty() || againDue || now >= nextListing_) Look(now, changes);
  return changes;
}

// Unless it leaves handled_, Look would skip the path. A Take 40 ms later still passes over it;
// one after 100 ms reads it.
void ArrivalWatch::LookAgain(const std::string& path) {
  handled_.erase(path);
  again_[path] = Clock::now() + kLookAgainAfter;
}

void ArrivalWatch::Forget(const std::string& name, Changes& changes) {
  std::erase_if(again_, [&](const auto& entry) { return SameInterfaceName(entry.first, name); });
  for (auto it = handled_.begin(); it != handled_.end(); ++it) {
    if (!SameInterfaceName(*it, name)) continue;
    // Reports the listed spelling, which may differ from the notice's, and copies it before the
    // erase destroys it.
    changes.removed.push_back(*it);
    handled_.erase(it);
    return;
  }
}

void ArrivalWatch::Look(Clock::time_point now, Changes& changes) {
  // Any look, even one set off by a notice, puts the next periodic listing a full period away.
  nextListing_ = now + kListingPeriod;
  const std::vector<std::string> present = platform_.EnumeratePresentInterfaces();
  const auto isPresent = [&](const std::string& path) {
    return std::find(present.begin(), present.end(), path) != present.end();
  };
  // A path that is no longer listed has left, whether or not its notice came.
  for (auto it = handled_.begin(); it != handled_.end();) {
    if (isPresent(*it)) {
      ++it;
    } else {
      changes.removed.push_back(*it);
      it = handled_.erase(it);
    }
  }
  std::erase_if(again_, [&](const auto& entry) { return !isPresent(entry.first); });

  for (const std::string& path : present) {
    if (handled_.contains(path)) continue;
    if (const auto again = again_.find(path); again != again_.end()) {
      if (again->second > now) continue;
      again_.erase(again);
    }
    InterfaceLook look = LookAtInterface(platform_, path);
    // Not even its identifiers could be read (it may be leaving): the next look tries again.
    if (!look.queried) continue;
    // Marked even when it is not one of the updater's devices, so that such an interface is not
    // opened at every listing.
    handled_.insert(path);
    if (look.device) changes.arrived.push_back(std::move(*look.device));
  }
}

}  // namespace brelmox::cli
