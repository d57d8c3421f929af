// SPDX-License-Identifier: MIT
#pragma once
// The page's front end over the update session, on the page's one thread: the page's link
// (hid/page_link.h), the window's words and the session, made and joined here; the page's entry
// points (web/core_exports.cpp) call the session and the link directly. The browser's events
// drive it: WebHID's input reports are the reader, the settling of each sendReport is the end of
// a write, and the page's one-shot timer (setTimeout) calls the session's OnWake when it asks.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "hid/page_link.h"
#include "session/support_log.h"
#include "session/update_session.h"
#include "session/window_words.h"

namespace brelmox {

// The page's support logs: the last one kept, in memory until the owner saves it. Nothing
// leaves the computer unless the owner sends the file.
class PageLogStore final : public SupportLogStore {
 public:
  // `program` with its version; `system` as the browser tells it.
  PageLogStore(std::string program, std::string system)
      : program_(std::move(program)), system_(std::move(system)) {}
  std::string Program() override { return program_; }
  std::string System() override { return system_; }
  void Keep(std::string_view text, std::chrono::system_clock::time_point) override { last_ = text; }
  // The last log kept; empty before the first update ended.
  const std::string& Last() const { return last_; }

 private:
  std::string program_;
  std::string system_;
  std::string last_;
};

struct WebUpdater {
  // `window`, `port` and `timers` are the page's (`timers` null: the owner ticks by hand);
  // `logs` (optional) keeps a support log of each update Start begins, and `visitLog`
  // (optional) hears the session's events for the page's log of the whole visit
  // (web/page_log.h). None is owned; each must outlive this object.
  WebUpdater(MainWindow& window, PagePort& port, TimerPort* timers = nullptr,
             SupportLogStore* logs = nullptr, SessionEvents* visitLog = nullptr)
      : words(window),
        link(port),
        session(link, {&words, visitLog}, {.supportLog = logs, .timers = timers}) {}

  // The page's initialisation, as the window's.
  void Init() {
    words.ShowInitialWindow();
    session.Init();
  }
  // A press of Start, with the buttons set in the same step: the owner sees Start, Browse and
  // About off from the press, not at the next device tick.
  void Start() {
    session.OnStartClicked();
    session.UpdateButtons();
  }
  // The link's answer to a look that opened a device: the new link session. The device text
  // and the buttons change together, as in the dialogs' device tick: a file chosen in between
  // would otherwise be matched by a refresh that came after its verdict.
  std::uint32_t DeviceOpened(std::string_view manufacturer, std::string_view product) {
    const std::uint32_t linkSession = link.DeviceOpened(manufacturer, product);
    session.UpdateButtons();
    return linkSession;
  }

  WindowWords words;
  PageLink link;
  UpdateSession session;  // last: it goes first
};

}  // namespace brelmox
