// SPDX-License-Identifier: MIT
#pragma once
// How the station learns of the units that arrive and leave: from the platform's device
// notices, so that the units left on the bus after their update cost nothing. A notice makes
// the watch list the interface names present, which opens nothing; only a name that is new
// since the last look is opened and read, once while it stays. A removal forgets its name, so
// the same name coming back is a new arrival. The first look finds what is already plugged in,
// and a slow listing catches what a system failed to give notice of.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "cli/devices/device_listing.h"
#include "cli/devices/notice_fan_out.h"

namespace brelmox::cli {

class ArrivalWatch final : public DeviceNoticeReceiver {
 public:
  using Clock = std::chrono::steady_clock;
  // How often the names are listed when no notice comes.
  static constexpr std::chrono::seconds kListingPeriod{1};
  // How soon a device handed back by LookAgain is read again.
  static constexpr std::chrono::milliseconds kLookAgainAfter{100};

  // Hears the notices through `notices`; both it and `platform` must outlive the watch.
  ArrivalWatch(HidPlatform& platform, NoticeFanOut& notices);
  ~ArrivalWatch() override;
  ArrivalWatch(const ArrivalWatch&) = delete;
  ArrivalWatch& operator=(const ArrivalWatch&) = delete;

  struct Changes {
    std::vector<std::string> removed;   // paths that left, as they were listed
    std::vector<ListedDevice> arrived;  // the updater's devices that arrived, each read once
  };
  // What arrived and left since the last call; the first call takes what is present. The
  // owner's thread only, as LookAgain.
  Changes Take();
  // The device at `path` is read again kLookAgainAfter from now, while it stays: the system may
  // give this user the rights to it a moment after it appears.
  void LookAgain(const std::string& path);
  // Waits until an arrival or removal is heard or `period` has passed.
  void Wait(std::chrono::milliseconds period);

  // Any thread: queues the notice for Take.
  void PostDeviceNotice(DeviceNotice notice) override;

 private:
  // Forgets the path that `name` spells, if it was handled or due to be read again.
  void Forget(const std::string& name, Changes& changes);
  void Look(Clock::time_point now, Changes& changes);

  HidPlatform& platform_;
  NoticeFanOut& notices_;
  std::mutex mutex_;
  std::condition_variable posted_;
  std::vector<DeviceNotice> queued_;  // under mutex_
  // The owner's thread only.
  std::set<std::string> handled_;                   // read in this plug-in
  std::map<std::string, Clock::time_point> again_;  // to be read again, from then on
  Clock::time_point nextListing_{};                 // the first Take lists at once
};

}  // namespace brelmox::cli
