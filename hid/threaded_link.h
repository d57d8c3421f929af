// SPDX-License-Identifier: MIT
#pragma once
// The link over the HID platform seam: CUsbHidDevice with its two workers, kept in step with the
// bus by DevicePresence. Reports and write ends come on the workers.

#include <optional>

#include "hid/device_presence.h"
#include "hid/update_link.h"
#include "hid/usb_hid_device.h"

namespace brelmox {

class ThreadedLink final : public UpdateLink {
 public:
  // `notices` receives the device notices once the link has opened; `sleep` makes the settle
  // waits. Both references must outlive the link.
  ThreadedLink(HidPlatform& platform, DeviceNoticeReceiver& notices,
               DevicePresence::Sleep sleep = {});
  ~ThreadedLink() override { End(); }

  void Attach(LinkEvents& events) override;
  void PollDevice() override { presence_->PollDevice(); }
  // Arrivals are found by the poll; a removal notice comes only once the link is open, and
  // presence checks the device at every poll.
  bool NeedsPolling() const override { return true; }
  void OnDeviceChange(const DeviceNotice& notice) override { presence_->OnDeviceChange(notice); }
  void OnClose() override { presence_->OnClose(); }
  void ReconnectAfterTimeout() override { presence_->ReconnectAfterTimeout(); }
  void End() override;
  void Write(const std::uint8_t* report, std::uint8_t length) override {
    link_.Write(report, length);
  }
  bool Connected() const override { return link_.Connected(); }
  const LinkIdentity& Identity() const override { return link_.Identity(); }
  std::string Place() const override { return platform_.BusPlace(link_.Identity().path); }

 private:
  static void OnRead(const std::uint8_t* report, void* user);
  static void OnWriteComplete(void* user);

  HidPlatform& platform_;
  DeviceNoticeReceiver& notices_;
  DevicePresence::Sleep sleep_;
  LinkEvents* events_ = nullptr;
  CUsbHidDevice link_;
  std::optional<DevicePresence> presence_;  // made by Attach, which gives it its events
};

}  // namespace brelmox
