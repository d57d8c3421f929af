// SPDX-License-Identifier: MIT
#pragma once
// The page's front end over the update session, on the page's one thread: the JavaScript's
// calls reach the session and the page's link (hid/page_link.h), and the session's events reach
// the page through PageView. The browser's events drive it: WebHID's input reports are the
// reader, the settling of each sendReport is the end of a write, and the page's timers call
// OnTimer with the session's periods.

#include <cstdint>
#include <span>
#include <string_view>

#include "hid/page_link.h"
#include "session/update_session.h"
#include "web/page_view.h"

namespace brelmox {

class WebUpdater {
 public:
  WebUpdater(PageWindow& window, PagePort& port);

  // The page's initialisation, as the window's.
  void Init();
  // A timer tick of the session's table, and whether one would do anything now.
  void OnTimer(int timerId) { session_.OnTimer(timerId); }
  bool TimerHasWork(int timerId) const { return session_.TimerHasWork(timerId); }

  // The link's answers to a look, and the removal of the open device. DeviceOpened returns the
  // new link session.
  std::uint32_t DeviceOpened(std::string_view manufacturer, std::string_view product);
  void DeviceAbsent() { link_.DeviceAbsent(); }
  void DeviceRemoved();
  // An input report's 64 data bytes, and the end of a write, of a link session.
  void OnInputReport(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> data) {
    link_.OnInputReport(session, data);
  }
  void OnWriteEnded(std::uint32_t session, bool ok) { link_.OnWriteEnded(session, ok); }

  // A file chosen by Browse or dropped on the page, first by its length alone: false when it is
  // not to be read (an update runs, or the length is refused, whose message is then shown).
  bool OfferFile(std::string_view name, std::uint64_t length) {
    return session_.OfferImageLength(std::string(name), length);
  }
  // Then its bytes: kept whole, loaded and shown. False, loading nothing, while an update runs.
  bool ChooseFile(std::string_view name, std::span<const std::uint8_t> bytes) {
    return session_.SelectImageBytes(std::string(name), bytes);
  }
  void OnStartClicked() { session_.OnStartClicked(); }
  bool Updating() const { return session_.Updating(); }
  // The page goes away: the device is closed.
  void Close() { session_.End(); }

  SessionSnapshot Snapshot() const { return session_.Snapshot(); }

 private:
  PageView view_;
  PageLink link_;
  UpdateSession session_;
};

}  // namespace brelmox
