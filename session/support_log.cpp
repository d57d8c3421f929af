// SPDX-License-Identifier: MIT
#include "session/support_log.h"

#include <cstdio>
#include <utility>

#include "image/device_table.h"
#include "session/json_line.h"
#include "session/status_texts.h"
#include "session/update_session.h"

namespace brelmox {
namespace {

// Gathers one update's facts, event lines and latest report lines in a record, then turns them
// into lines of JSON for the store. Begin opens the record; statuses, presence changes and reports
// add to it until a success or time-out sets its result, after which later ones are ignored.
// WriteIfEnded and WriteUnfinished take the record out under the mutex, then format and store it
// after unlocking, so a slow store does not hold up the observer calls.
std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

// The file's name without its folders, as either system writes them.
std::string FileName(const std::string& path) {
  // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole text is
  // returned. A path ending in a separator gives an empty name.
  return path.substr(path.find_last_of("/\\") + 1);
}

// The civil date of a day count since 1970-01-01 (H. Hinnant's days-to-civil algorithm), so
// the core needs no C library time call, whose results are shared between threads.
struct CivilDate {
  long long year;
  unsigned month;
  unsigned day;
};
CivilDate DateOf(long long days) {
  // Counts from 0000-03-01 instead, so that a leap day is the last day of its year. Day 0 becomes
  // 719468: era 4, day 135080 of it, year 369 of the era, day 306 of that year, shifted month 10,
  // hence 1970-01-01.
  days += 719468;
  // Integer division truncates toward zero, so a negative count is moved down first to round
  // downwards. That keeps dayOfEra within 0 to 146096 and the unsigned steps below valid.
  const long long era = (days >= 0 ? days : days - 146096) / 146097;
  const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
  const unsigned yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
  const unsigned day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
  // Shifted months 0 to 9 are March to December; 10 and 11 are January and February, which belong
  // to the next civil year, hence the 1 added to the year.
  const unsigned month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
  return {static_cast<long long>(yearOfEra) + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string UtcText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto milliseconds = floor<std::chrono::milliseconds>(when.time_since_epoch()).count();
  constexpr long long kDay = 86'400'000;
  // Rounds down for times before 1970 too: -1 ms gives day -1 and 86399999 ms within it, so
  // 1969-12-31T23:59:59.999Z. Plain division would give day 0 and a negative time of day.
  const long long days = (milliseconds >= 0 ? milliseconds : milliseconds - kDay + 1) / kDay;
  const long long inDay = milliseconds - days * kDay;
  const CivilDate date = DateOf(days);
  char text[128];  // room for every field at its widest, as the compiler counts them
  std::snprintf(text, sizeof text, "%04lld-%02u-%02uT%02lld:%02lld:%02lld.%03lldZ", date.year,
                date.month, date.day, inDay / 3'600'000, inDay / 60'000 % 60, inDay / 1000 % 60,
                inDay % 1000);
  return text;
}

SupportLogFacts FactsOf(const SessionSnapshot& snapshot, std::string place) {
  return {.manufacturer = snapshot.manufacturer,
          .product = snapshot.product,
          .model = DeviceModelName(snapshot.product),
          .place = std::move(place),
          .path = snapshot.devicePath,
          .imageFile = FileName(snapshot.imagePath),
          .imageModel = snapshot.imageName,
          .imageModelCode = snapshot.imageModelCode,
          .imageVersion = snapshot.imageVersion,
          .imageBytes = snapshot.payloadSize,
          .imagePackets = snapshot.totalPackets,
          .imageCrc = snapshot.imageCrc};
}

SupportLog::SupportLog(SupportLogStore& store, SupportLogClock clock)
    : store_(store), clock_(std::move(clock)) {}

void SupportLog::Begin() {
  // Must come before the lock, since it takes the same non-recursive mutex. It also rescues an
  // ended record, which emplace below would otherwise destroy.
  WriteIfEnded();
  const auto steady = clock_.steady();
  std::lock_guard lock(mutex_);
  record_.emplace(clock_.wall(), steady);
  record_->reports.reserve(kReportsKept);
}

bool SupportLog::Began() const {
  std::lock_guard lock(mutex_);
  // The first status of whatever kind sets began; Begin alone does not.
  return record_ && record_->began;
}

void SupportLog::Describe(SupportLogFacts facts) {
  std::lock_guard lock(mutex_);
  // Only the facts are replaced, so events that arrived before this call stay in the record.
  if (record_) record_->facts = std::move(facts);
}

void SupportLog::Abandon() {
  std::lock_guard lock(mutex_);
  record_.reset();
}

void SupportLog::WriteIfEnded() {
  std::optional<Record> ended;
  {
    std::lock_guard lock(mutex_);
    if (!record_ || !record_->result) return;
    // Leaves record_ empty, so the next tick finds nothing and the log is stored once. Moving from
    // the optional alone would leave it engaged.
    ended = std::exchange(record_, std::nullopt);
  }
  Write(std::move(ended));
}

void SupportLog::WriteUnfinished() {
  std::optional<Record> open;
  {
    std::lock_guard lock(mutex_);
    // A record without a status is not written and stays where it is.
    if (!record_ || !record_->began) return;
    // An update that has already succeeded or timed out keeps its own result and end line.
    if (!record_->result) {
      record_->result = "unfinished";
      record_->endLine = TimedLine(*record_, "end")
                             .Text("result", "unfinished")
                             .Text("status", record_->lastStatus)
                             .Take();
    }
    open = std::exchange(record_, std::nullopt);
  }
  Write(std::move(open));
}

// Call without holding mutex_: both Text and Keep call into the store.
void SupportLog::Write(std::optional<Record> record) {
  if (record) store_.Keep(Text(*record), record->started);
}

// The wall clock gives the readable time and may be set meanwhile; the seconds come from the
// steady clock, so they never run backwards. Takes no lock itself, as its callers already hold it.
JsonLine SupportLog::TimedLine(const Record& record, std::string_view event) const {
  const auto steady = clock_.steady();
  JsonLine line;
  line.Text("event", event)
      .Text("time", UtcText(clock_.wall()))
      .Seconds("t", std::chrono::duration<double>(steady - record.startedSteady).count());
  return line;
}

// Puts the lines together only at writing time, so the device and image lines precede the events
// even when Describe came after the first status.
std::string SupportLog::Text(const Record& record) {
  const SupportLogFacts& f = record.facts;
  std::string text = JsonLine()
                         .Text("event", "log")
                         .Text("program", store_.Program())
                         .Text("system", store_.System())
                         .Text("started", UtcText(record.started))
                         .Take();
  text += JsonLine()
              .Text("event", "device")
              .Text("manufacturer", f.manufacturer)
              .Text("product", f.product)
              .Text("model", f.model)
              .Text("place", f.place)
              .Text("path", f.path)
              .Take();
  text += JsonLine()
              .Text("event", "image")
              .Text("file", f.imageFile)
              .Text("model", f.imageModel)
              .Text("modelCode", Hex(f.imageModelCode, 4))
              .Text("version", f.imageVersion)
              .Number("bytes", f.imageBytes)
              .Number("packets", f.imagePackets)
              .Text("crc", Hex(f.imageCrc, 8))
              .Take();
  for (const std::string& line : record.events) text += line;
  text += record.endLine;
  text += JsonLine()
              .Text("event", "reports")
              .Number("kept", record.reports.size())
              .Number("dropped", record.dropped)
              .Take();
  // The ring from its oldest line.
  for (std::size_t i = 0; i < record.reports.size(); ++i) {
    // Until the ring is full nextReport is 0 and this is plain order. After 257 reports it is 1:
    // slots 1 to 255 are read first, then slot 0 with the newest.
    text += record.reports[(record.nextReport + i) % record.reports.size()];
  }
  return text;
}

void SupportLog::OnReport(Direction direction, std::span<const std::uint8_t> report,
                          std::chrono::steady_clock::time_point when) {
  {
    std::lock_guard lock(mutex_);
    if (record_ && !record_->result) {
      Record& r = *record_;
      std::string line = r.trace.Line(direction, report, when);
      if (r.reports.size() < kReportsKept) {
        r.reports.push_back(std::move(line));
      } else {
        // Overwrites the oldest line and moves on to the next oldest, keeping memory bounded.
        r.reports[r.nextReport] = std::move(line);
        r.nextReport = (r.nextReport + 1) % kReportsKept;
        ++r.dropped;
      }
    }
  }
}

void SupportLog::OnTransferStatus(TransferStatus status) {
  {
    std::lock_guard lock(mutex_);
    if (record_ && !record_->result) {
      Record& r = *record_;
      const std::string_view text = status_text::For(status);
      r.began = true;
      r.lastStatus = text;
      r.events.push_back(TimedLine(r, "status").Text("text", text).Take());
      // An error answer or a sent reset only adds its line; the record stays open for what
      // follows.
      if (status == TransferStatus::kSucceeded || status == TransferStatus::kTimedOut) {
        r.result = status == TransferStatus::kSucceeded ? "success" : "time out";
        r.endLine = TimedLine(r, "end").Text("result", *r.result).Text("status", text).Take();
      }
    }
  }
}

// A record starts as connected, so a first "connected" adds no line, while a loss and the return
// after it add one each.
void SupportLog::NotePresence(bool connected) {
  std::lock_guard lock(mutex_);
  // Presence tells "gone" at every poll while there is none: the change is what counts.
  if (!record_ || !record_->began || record_->result || record_->connected == connected) return;
  record_->connected = connected;
  record_->events.push_back(
      TimedLine(*record_, connected ? "device connected" : "device gone").Take());
}

void SupportLog::OnDeviceConnected(const LinkIdentity&) {
  NotePresence(true);
}

void SupportLog::OnDeviceGone() {
  NotePresence(false);
}

}  // namespace brelmox
