// SPDX-License-Identifier: MIT
#include "web/web_updater.h"

namespace brelmox {

WebUpdater::WebUpdater(PageWindow& window, PagePort& port, SupportLogStore* logs)
    : view_(window), link_(port), session_(link_, view_, {.observer = nullptr, .supportLog = logs}) {}

void WebUpdater::Init() {
  view_.ShowInitialWindow();
  session_.Init();
}

std::uint32_t WebUpdater::DeviceOpened(std::string_view manufacturer, std::string_view product) {
  const std::uint32_t session = link_.DeviceOpened(manufacturer, product);
  // The device text and the buttons change together, as in the dialog's device tick: a file
  // chosen in between would otherwise be matched by a refresh that came after its verdict.
  session_.UpdateButtons();
  return session;
}

void WebUpdater::DeviceRemoved() {
  DeviceNotice removal;
  removal.event = DeviceNotice::Event::kRemoveComplete;
  removal.isDeviceInterface = true;
  removal.interfaceName = link_.Identity().path;
  session_.OnDeviceChange(removal);
}

}  // namespace brelmox
