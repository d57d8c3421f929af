// SPDX-License-Identifier: MIT
#pragma once
// A HidPlatform that shows only the interface the user named with `--device`, by its path or
// by its place on the bus, so that the link, which takes the first matching interface, picks
// that device. A place still names the device after it was replugged under another path. With
// several devices, each link's platform is one of these, and their notices share a fan-out.

#include <string>
#include <utility>

#include "cli/devices/device_listing.h"
#include "cli/devices/forwarding_platform.h"
#include "cli/devices/notice_fan_out.h"

namespace brelmox::cli {

class PathFilterPlatform final : public ForwardingPlatform {
 public:
  PathFilterPlatform(HidPlatform& inner, std::string wanted, NoticeFanOut* notices = nullptr)
      : ForwardingPlatform(inner), wanted_(std::move(wanted)), notices_(notices) {}
  ~PathFilterPlatform() override {
    if (notices_ != nullptr) notices_->Register(this, nullptr);
  }

  std::vector<std::string> EnumeratePresentInterfaces() override {
    std::vector<std::string> paths = inner().EnumeratePresentInterfaces();
    std::erase_if(paths,
                  [this](const std::string& p) { return !NamesDevice(inner(), p, wanted_); });
    return paths;
  }

  void RegisterDeviceNotices(DeviceNoticeReceiver* receiver) override {
    if (notices_ == nullptr) {
      ForwardingPlatform::RegisterDeviceNotices(receiver);
    } else {
      notices_->Register(this, receiver);
    }
  }

 private:
  std::string wanted_;
  NoticeFanOut* notices_;
};

}  // namespace brelmox::cli
