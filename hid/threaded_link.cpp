// SPDX-License-Identifier: MIT
#include "hid/threaded_link.h"

#include <utility>

namespace brelmox {

ThreadedLink::ThreadedLink(HidPlatform& platform, DeviceNoticeReceiver& notices,
                           DevicePresence::Sleep sleep)
    : platform_(platform), notices_(notices), sleep_(std::move(sleep)), link_(platform) {}

void ThreadedLink::Attach(LinkEvents& events) {
  events_ = &events;
  // The link is closed here, so its callbacks may be set.
  link_.SetTarget(kUpdaterVendorId, kUpdaterProductId);
  link_.SetCallbacks(&ThreadedLink::OnRead, &ThreadedLink::OnWriteComplete, this);
  presence_.emplace(link_, events, notices_,
                    sleep_ ? sleep_ : DevicePresence::Sleep(DevicePresence::DefaultSleep));
  presence_->onLinkClosing = [this] { events_->OnLinkClosing(); };
  presence_->onLinkOpened = [this] { events_->OnLinkOpened(link_.Identity()); };
}

void ThreadedLink::End() {
  link_.Close();
  // No notice may reach the receiver once the session has ended.
  platform_.RegisterDeviceNotices(nullptr);
}

void ThreadedLink::OnRead(const std::uint8_t* report, void* user) {
  static_cast<ThreadedLink*>(user)->events_->OnLinkReport(
      std::span<const std::uint8_t, kReportSize>(report, kReportSize));
}

void ThreadedLink::OnWriteComplete(void* user) {
  static_cast<ThreadedLink*>(user)->events_->OnLinkWriteComplete();
}

}  // namespace brelmox
