// SPDX-License-Identifier: MIT
#include "hid/device_presence.h"

#include <string>
#include <thread>

#include "hid/interface_name.h"

namespace brelmox {

DevicePresence::DevicePresence(CUsbHidDevice& link, PresenceEvents& events,
                               DeviceNoticeReceiver& notices, Sleep sleep)
    : link_(link), events_(events), notices_(notices), sleep_(std::move(sleep)) {}

void DevicePresence::DefaultSleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void DevicePresence::CloseLink() {
  if (onLinkClosing) onLinkClosing();
  link_.Close();
}

// The workers start last, so onLinkOpened and the startable event have run before any worker can
// deliver a notice. A failed open calls nothing.
bool DevicePresence::TryConnect() {
  if (!link_.FindAndOpen()) return false;
  if (onLinkOpened) onLinkOpened();
  events_.OnStartableChanged();
  link_.StartWorkers(&notices_);
  return true;
}

// While no device can be opened, every tick reports it gone again, so the receiver must accept
// repeats.
void DevicePresence::PollDevice() {
  if (link_.Connected()) return;
  if (!TryConnect()) {
    events_.OnDeviceGone();
    return;
  }
  events_.OnDeviceConnected(link_.Identity());
}

bool DevicePresence::OnDeviceChange(const DeviceNotice& notice) {
  if (notice.event == DeviceNotice::Event::kRemoveComplete && notice.isDeviceInterface &&
      SameInterfaceName(notice.interfaceName, link_.Identity().path) && link_.Connected()) {
    // The loss is reported while the link is still open; the startable event waits until after the
    // close, so its receiver finds the link closed.
    events_.OnDeviceGone();
    CloseLink();
    events_.OnStartableChanged();
  }
  // Arrival is not acted on: the next poll finds the device.
  return true;
}

void DevicePresence::OnClose() {
  if (link_.Connected()) CloseLink();
  sleep_(kSettleTime);
}

// A failed reopen is not reported here; the link stays closed and the next PollDevice tries again.
void DevicePresence::ReconnectAfterTimeout() {
  if (link_.Connected()) CloseLink();
  sleep_(kSettleTime);
  TryConnect();
}

}  // namespace brelmox
