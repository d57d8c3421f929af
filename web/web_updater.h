// SPDX-License-Identifier: MIT
#pragma once
// The page's front end over the update session, on the page's one thread: the JavaScript's
// calls reach the session and the page's link (hid/page_link.h), and the session's events reach
// the page through PageView. The browser's events drive it: WebHID's input reports are the
// reader, the settling of each sendReport is the end of a write, and the page's timers call
// OnTimer with the session's periods.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "hid/page_link.h"
#include "session/support_log.h"
#include "session/update_session.h"
#include "web/page_view.h"

namespace brelmox {

// The page's support logs: the last one kept, in memory until the owner saves it. Nothing
// leaves the computer unless the owner sends the file.
class PageLogStore final : public SupportLogStore {
 public:
  // `program` with its version; `system` as the browser tells it; `kept` runs after each log
  // is kept (the page then offers to save it).
  PageLogStore(std::string program, std::string system, std::function<void()> kept = {})
      : program_(std::move(program)), system_(std::move(system)), kept_(std::move(kept)) {}
  std::string Program() override { return program_; }
  std::string System() override { return system_; }
  void Keep(std::string_view text, std::chrono::system_clock::time_point) override {
    last_ = text;
    if (kept_) kept_();
  }
  // The last log kept; empty before the first update ended.
  const std::string& Last() const { return last_; }

 private:
  std::string program_;
  std::string system_;
  std::function<void()> kept_;
  std::string last_;
};

class WebUpdater {
 public:
  // `logs` (optional) keeps a support log of each update Start begins.
  WebUpdater(PageWindow& window, PagePort& port, SupportLogStore* logs = nullptr);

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
