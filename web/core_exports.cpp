// SPDX-License-Identifier: MIT
// The core's entry points as the page's JavaScript calls them, straight into the session and the
// page's link, and the page's window and link as the core calls them (Module.page, given when
// the module is made): each window item is drawn into the element of web/index.html that shows
// it. One thread: every call runs to its end before the next.

#include <emscripten.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "res/maker.h"
#include "session/about_texts.h"
#include "web/page_elements.h"
#include "web/page_log.h"
#include "web/web_sim_device.h"
#include "web/web_updater.h"

// clang-format off
EM_JS(void, page_set_text, (const char* id, const char* text, int news), {
  Module.page.setText(UTF8ToString(id), UTF8ToString(text), !!news);
});
EM_JS(void, page_enable, (const char* id, int enabled), { Module.page.enable(UTF8ToString(id), !!enabled); });
EM_JS(void, page_set_progress, (int position), { Module.page.setProgress(position); });
EM_JS(void, page_show_message, (const char* text), { Module.page.showMessage(UTF8ToString(text)); });
EM_JS(void, page_look, (int afterMs), { Module.page.look(afterMs); });
EM_JS(void, page_wake_after, (int ms), { Module.page.wakeAfter(ms); });
EM_JS(void, page_sleep, (), { Module.page.sleep(); });
EM_JS(void, page_close, (), { Module.page.close(); });
EM_JS(void, page_send, (std::uint32_t session, const std::uint8_t* packet), {
  Module.page.send(session, HEAPU8.slice(packet, packet + 64));
});
// clang-format on

namespace brelmox {
namespace {

class PageElements final : public MainWindow {
 public:
  void SetText(WindowItem item, std::string_view text, bool news) override {
    page_set_text(ElementOf(item), std::string(text).c_str(), news);
  }
  void Enable(WindowItem item, bool enabled) override { page_enable(ElementOf(item), enabled); }
  void SetProgress(int position) override { page_set_progress(position); }
  void ShowMessage(std::string_view text) override { page_show_message(std::string(text).c_str()); }
};

class PageHidLink final : public PagePort {
 public:
  void Look(int afterMs) override { page_look(afterMs); }
  void Close() override { page_close(); }
  void Send(std::uint32_t session, std::span<const std::uint8_t, kPacketSize> packet) override {
    page_send(session, packet.data());
  }
};

// The page's one-shot timer: setTimeout, cleared and set again for each wake-up.
class PageTimer final : public TimerPort {
 public:
  void WakeAfter(std::chrono::milliseconds delay) override {
    page_wake_after(static_cast<int>(delay.count()));
  }
  void Sleep() override { page_sleep(); }
};

PageElements window;
PageHidLink link;
PageTimer timer;
// Made by web_init, which knows the browser and the system.
std::optional<PageLogStore> logs;
std::optional<PageLog> visitLog;
std::optional<WebUpdater> updater;
std::optional<WebSimDevice> simulated;
UpdatePacket simAnswer;

}  // namespace
}  // namespace brelmox

using namespace brelmox;

extern "C" {

// `simulate`: empty for the real device, else the MODEL[:FAULT] of `?simulate`; `system`: the
// browser and system as the page sees them, for the support log. False when `simulate` names
// no model. Called once, before any other entry point.
EMSCRIPTEN_KEEPALIVE int web_init(const char* simulate, const char* system) {
  const std::string_view wanted(simulate);
  if (!wanted.empty()) {
    const std::optional<SimulatedDevice> device = ParseSimulatedDevice(wanted);
    if (!device) return 0;
    simulated.emplace(*device);
  }
  const std::string program = "brelmox-updater-web " BRELMOX_VERSION;
  logs.emplace(program, system);
  visitLog.emplace(program, system, std::string(wanted));
  updater.emplace(window, link, &timer, &*logs, &*visitLog);
  updater->Init();
  return 1;
}

// The log of this visit, with the support log of the last update that ended after it.
EMSCRIPTEN_KEEPALIVE const char* web_support_log() {
  static std::string text;
  text = visitLog ? visitLog->Text(logs->Last()) : "";
  return text.c_str();
}

// A paragraph of a help the page showed the owner, for the visit's log.
EMSCRIPTEN_KEEPALIVE void web_log_help(const char* text) {
  if (visitLog) visitLog->Help(text);
}

// The page's one-shot timer has fired.
EMSCRIPTEN_KEEPALIVE void web_wake() {
  updater->session.OnWake();
}

// The progress bar's range, as the core has it.
EMSCRIPTEN_KEEPALIVE int web_progress_range() {
  return UpdateSession::kDefaultProgressRange;
}

EMSCRIPTEN_KEEPALIVE std::uint32_t web_device_opened(const char* manufacturer,
                                                     const char* product) {
  return updater->DeviceOpened(manufacturer, product);
}
EMSCRIPTEN_KEEPALIVE void web_device_absent() {
  updater->link.DeviceAbsent();
  updater->session.LinkChanged();
}
EMSCRIPTEN_KEEPALIVE void web_device_removed() {
  updater->link.DeviceRemoved();
  updater->session.LinkChanged();
}

EMSCRIPTEN_KEEPALIVE void web_input_report(std::uint32_t session, const std::uint8_t* data) {
  updater->link.OnInputReport(session,
                              std::span<const std::uint8_t, kPacketSize>(data, kPacketSize));
}
EMSCRIPTEN_KEEPALIVE void web_write_ended(std::uint32_t session, int ok) {
  updater->link.OnWriteEnded(session, ok != 0);
}

// The length comes as a JavaScript number: exact up to 2^53, far beyond what any image is.
EMSCRIPTEN_KEEPALIVE int web_offer_file(const char* name, double length) {
  return updater->session.OfferImageLength(name, static_cast<std::uint64_t>(length));
}
EMSCRIPTEN_KEEPALIVE int web_choose_file(const char* name, const std::uint8_t* bytes,
                                         std::size_t length) {
  return updater->session.SelectImageBytes(name, {bytes, length});
}
EMSCRIPTEN_KEEPALIVE void web_start() {
  updater->Start();
}
EMSCRIPTEN_KEEPALIVE int web_updating() {
  return updater->session.Updating();
}
EMSCRIPTEN_KEEPALIVE void web_close() {
  updater->session.End();
}

// The About panel's texts: 0 title, 1 version, 2 company, 3 web address, 4 web URL.
EMSCRIPTEN_KEEPALIVE const char* web_about_text(int which) {
  static const std::string texts[] = {std::string(about_text::kTitle),
                                      std::string(about_text::kVersion),
                                      std::string(maker::kCompanyName),
                                      std::string(maker::kWebAddress), std::string(maker::kWebUrl)};
  return which >= 0 && which < 5 ? texts[which].c_str() : "";
}

// The simulated device: its strings (0 manufacturer, 1 product), its answer to a written packet
// (null when silent), whether its unplug fault struck, and its sample image chosen as a file.
EMSCRIPTEN_KEEPALIVE const char* web_sim_string(int which) {
  if (!simulated) return "";
  return which == 0 ? simulated->Model().manufacturer.c_str() : simulated->Model().product.c_str();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* web_sim_packet(const std::uint8_t* packet) {
  if (!simulated) return nullptr;
  const auto answer =
      simulated->OnPacket(std::span<const std::uint8_t, kPacketSize>(packet, kPacketSize));
  if (!answer) return nullptr;
  simAnswer = *answer;
  return simAnswer.data();
}
EMSCRIPTEN_KEEPALIVE int web_sim_gone() {
  return simulated && simulated->Gone();
}
EMSCRIPTEN_KEEPALIVE int web_choose_sample() {
  if (!simulated) return 0;
  const SampleImage sample = simulated->Sample();
  return updater->session.SelectImageBytes(sample.fileName, sample.bytes);
}

}  // extern "C"
