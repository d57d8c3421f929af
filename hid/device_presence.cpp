// SPDX-License-Identifier: MIT
#include "hid/device_presence.h"

#include <algorithm>
#include <string>
#include <thread>

#include "ui/status_texts.h"

namespace brelmox {

namespace {

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace

DevicePresence::DevicePresence(CUsbHidDevice& link, WindowPort& window, RefreshRequest& refresh,
                               DeviceNoticeReceiver& notices, Sleep sleep)
    : link_(link),
      window_(window),
      refresh_(refresh),
      notices_(notices),
      sleep_(std::move(sleep)) {}

void DevicePresence::DefaultSleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

void DevicePresence::CloseLink() {
  if (onLinkClosing) onLinkClosing();
  link_.Close();
  link_.connected = false;
}

bool DevicePresence::TryConnect() {
  if (!link_.FindAndOpen()) return false;
  if (onLinkOpened) onLinkOpened();
  refresh_.Set();
  link_.StartWorkers(&notices_);
  return true;
}

void DevicePresence::PollDevice() {
  if (link_.connected) return;
  if (!TryConnect()) {
    window_.SetControlText(control::kDeviceText, status_text::kDisconnect);
    return;
  }
  if (link_.manufacturer == kBrand) {
    window_.SetControlText(control::kDeviceText, link_.manufacturer + '\t' + link_.product);
  } else {
    window_.SetControlText(control::kDeviceText, status_text::kConnect);
  }
}

bool DevicePresence::OnDeviceChange(const DeviceNotice& notice) {
  if (notice.event == DeviceNotice::Event::kRemoveComplete && notice.isDeviceInterface &&
      EqualIgnoringAsciiCase(notice.interfaceName, link_.devicePath) && link_.connected) {
    window_.SetControlText(control::kDeviceText, status_text::kDisconnect);
    CloseLink();
    refresh_.Set();
  }
  // Arrival is not acted on: the next poll finds the device.
  return true;
}

void DevicePresence::OnClose() {
  if (link_.connected) CloseLink();
  sleep_(kSettleTime);
}

void DevicePresence::ReconnectAfterTimeout() {
  if (link_.connected) CloseLink();
  sleep_(kSettleTime);
  TryConnect();
}

}  // namespace brelmox
