// SPDX-License-Identifier: MIT
#include "web/page_log.h"

#include <cstdio>
#include <utility>

#include "image/device_table.h"
#include "session/status_texts.h"

namespace brelmox {
namespace {

// Turns the session's events into JSON lines held in memory until their text is asked for. Each
// handler builds its line with Line, which stamps the event and the time, and passes it to Add,
// which bounds the list. The two presence handlers share connected_ and device_, so a repeated
// report adds nothing. Text joins a head, the kept lines and the present device.
std::string Crc(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

// The file's name without its folders.
std::string_view FileName(std::string_view path) {
  // Either slash ends a folder: "a\b/c.bin" gives "c.bin", and a path ending in a slash gives an
  // empty name.
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

// started_ reads clock_, so the class must keep clock_ declared before it: members are initialized
// in declaration order, not in this list's.
PageLog::PageLog(std::string program, std::string system, std::string simulated,
                 SupportLogClock clock)
    : program_(std::move(program)),
      system_(std::move(system)),
      simulated_(std::move(simulated)),
      clock_(std::move(clock)),
      started_(UtcText(clock_.wall())) {}

JsonLine PageLog::Line(std::string_view event) const {
  JsonLine line;
  line.Text("event", event).Text("time", UtcText(clock_.wall()));
  return line;
}

void PageLog::Add(std::string line) {
  // Drops before it adds, so the 501st line pushes out the first and dropped_ becomes 1.
  if (lines_.size() == kLinesKept) {
    lines_.pop_front();
    ++dropped_;
  }
  lines_.push_back(std::move(line));
}

void PageLog::OnTransferStatus(TransferStatus status) {
  Add(Line("status").Text("text", status_text::For(status)).Take());
}

void PageLog::OnDeviceConnected(const LinkIdentity& device) {
  if (connected_ == 1) return;
  connected_ = 1;
  device_ = DeviceModelName(device.product);
  JsonLine line = Line("device");
  line.Text("manufacturer", device.manufacturer)
      .Text("product", device.product)
      .Text("model", device_);
  if (!simulated_.empty()) line.Text("simulated", simulated_);
  Add(line.Take());
}

// Told again at every look while there is none: the change is what counts.
void PageLog::OnDeviceGone() {
  // The initial -1 passes, so a visit that begins without a device logs that once.
  if (connected_ == 0) return;
  connected_ = 0;
  device_.clear();
  Add(Line("no device").Take());
}

void PageLog::OnImageLoaded(const ImageFacts& image) {
  Add(Line("image")
          .Text("file", FileName(image.path))
          .Text("model", image.name)
          .Text("version", image.version)
          .Number("bytes", image.fileLength)
          .Text("crc", Crc(image.storedCrc))
          .Text("firmware", image.firmwareText)
          .Take());
}

void PageLog::OnImageRefused(const ImageRefusalFacts& refusal) {
  JsonLine line = Line("refused");
  line.Text("file", FileName(refusal.path))
      .Text("message", MessageFor(refusal.reason))
      .Number("bytes", refusal.fileLength);
  if (refusal.reason == ImageRefusal::kBadCrc) {
    line.Text("storedCrc", Crc(refusal.storedCrc)).Text("computedCrc", Crc(refusal.computedCrc));
  }
  Add(line.Take());
}

void PageLog::Help(std::string_view text) {
  Add(Line("help").Text("text", text).Take());
}

std::string PageLog::Text(std::string_view lastUpdate) const {
  JsonLine head;
  head.Text("event", "log")
      .Text("program", program_)
      .Text("system", system_)
      .Text("started", started_);
  if (!simulated_.empty()) head.Text("simulated", simulated_);
  std::string text = head.Take();
  // Stands where the lost lines were, before the oldest kept one: after 503 added lines it tells
  // 3.
  if (dropped_ > 0) text += JsonLine().Text("event", "dropped").Number("lines", dropped_).Take();
  for (const std::string& line : lines_) text += line;
  // Built here and not passed to Add, so saving twice leaves no trace in the log.
  text += Line("saved").Text("device", device_.empty() ? "none" : device_).Take();
  text += lastUpdate;
  return text;
}

}  // namespace brelmox
