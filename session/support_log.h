// SPDX-License-Identifier: MIT
#pragma once
// A short log of each update a session's Start begins, for the owner to send to the maker when an
// update fails. Every line is one JSON object:
//   {"event":"log","program":...,"system":...,"started":"2026-12-16T22:10:05.120Z"}
//   {"event":"device","manufacturer":...,"product":...,"model":...,"place":...,"path":...}
//   {"event":"image","file":...,"model":...,"modelCode":"0x0021","version":...,"bytes":...,
//    "packets":...,"crc":"0x..."}
//   {"event":"status","time":...,"t":...,"text":"Updating...."}    each status, as shown
//   {"event":"device gone","time":...,"t":...}                      and presence changes
//   {"event":"end","time":...,"t":...,"result":"success","status":"Updated successfully."}
//   {"event":"reports","kept":44,"dropped":0}
//   {"t":0.000210,"dir":"out","what":"header mode W, ...","report":"0055..."}   as --trace
// "time" is UTC (ISO 8601), "t" the seconds since Start on the same clock as the reports'.
// The result is "success", "time out" or, when the window closed before either, "unfinished".
//
// Reports are kept in a ring of the last kReportsKept: a failing update shows where it stopped
// and what the device answered in its last dozen pages, and a log stays near 50 KB however
// large the image.
//
// The session runs it (session/update_session.h, SessionOptions::supportLog) and hands it its
// events and reports as to any other observer, first: Begin before each Start, Describe or
// Abandon after it, WriteIfEnded after each timer tick, WriteUnfinished as the session ends.
//
// Threads. Begin, Describe, Abandon, WriteIfEnded and WriteUnfinished run on the window thread;
// the event interfaces are called as the session says (session/session_events.h) (reports and
// transfer events on any thread, inside the transfer's serialisation). One lock of its own guards
// the record; the store is called outside it, on the window thread only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/json_line.h"
#include "session/report_observer.h"
#include "session/report_trace.h"
#include "session/session_events.h"

namespace brelmox {

struct SessionSnapshot;

// Where finished logs go; the dialogs' system layer keeps them as files
// (session/support_log_files.h).
class SupportLogStore {
 public:
  virtual ~SupportLogStore() = default;
  // The program with its version ("brelmox-updater 1.0.0.6") and the system it runs on.
  virtual std::string Program() = 0;
  virtual std::string System() = 0;
  // Keeps one finished log. `started` is when its update began. A log that cannot be kept is
  // the store's to report; the update goes on regardless.
  virtual void Keep(std::string_view text, std::chrono::system_clock::time_point started) = 0;
};

// What the log tells of the device and the image, as they were when the update began.
struct SupportLogFacts {
  std::string manufacturer;
  std::string product;
  std::string model;  // the device's model as the tool names it ("KV874C flash unit")
  std::string place;  // its place on the bus; empty when the system cannot tell
  std::string path;
  std::string imageFile;  // the file's name, without its folders
  std::string imageModel;
  std::uint32_t imageModelCode = 0;
  std::string imageVersion;
  std::uint32_t imageBytes = 0;
  std::uint16_t imagePackets = 0;
  std::uint32_t imageCrc = 0;
};

// The facts of the update the logic has just begun, from its snapshot; `place` from the bus.
SupportLogFacts FactsOf(const SessionSnapshot& snapshot, std::string place);

// UTC, ISO 8601 with milliseconds: "2026-12-16T22:10:05.120Z".
std::string UtcText(std::chrono::system_clock::time_point when);

// The clocks a log reads: the wall clock for its times, the steady one for its seconds since
// Start (the reports' own clock). Tests hand fakes.
struct SupportLogClock {
  std::function<std::chrono::system_clock::time_point()> wall = std::chrono::system_clock::now;
  std::function<std::chrono::steady_clock::time_point()> steady = std::chrono::steady_clock::now;
};

class SupportLog final : public ReportObserver, public SessionEvents {
 public:
  static constexpr std::size_t kReportsKept = 256;

  // `store` is not owned and must outlive this object.
  explicit SupportLog(SupportLogStore& store, SupportLogClock clock = {});

  // Right before Start: a new record collects from now on. The last one is kept first if it
  // had ended, else dropped.
  void Begin();
  // Whether the transfer began since Begin: it told "Updating....".
  bool Began() const;
  // After Start began the update: what it updates, and with what.
  void Describe(SupportLogFacts facts);
  // After a Start that began nothing: the record is dropped.
  void Abandon();
  // Keeps the record once its update has ended (success or time-out); otherwise nothing.
  void WriteIfEnded();
  // The window ends: keeps the record still open, ended or not.
  void WriteUnfinished();

  // ReportObserver.
  void OnReport(Direction direction, std::span<const std::uint8_t> report,
                std::chrono::steady_clock::time_point when) override;
  // SessionEvents: the statuses and, while the update runs, the device's presence.
  void OnTransferStatus(TransferStatus status) override;
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;

 private:
  struct Record {
    Record(std::chrono::system_clock::time_point wall, std::chrono::steady_clock::time_point steady)
        : started(wall), startedSteady(steady), trace(steady) {}

    std::chrono::system_clock::time_point started;
    std::chrono::steady_clock::time_point startedSteady;
    SupportLogFacts facts;
    std::vector<std::string> events;   // status and presence lines, in order
    std::vector<std::string> reports;  // the ring
    std::size_t nextReport = 0;        // the ring's oldest line once it is full
    std::uint64_t dropped = 0;
    ReportTrace trace;
    bool began = false;
    bool connected = true;              // Start needs a connected device
    std::optional<std::string> result;  // once ended
    std::string lastStatus;
    std::string endLine;
  };

  // An event line begun with its name and times; under the lock.
  JsonLine TimedLine(const Record& record, std::string_view event) const;
  // A presence change while the update runs.
  void NotePresence(bool connected);
  std::string Text(const Record& record);
  void Write(std::optional<Record> record);

  SupportLogStore& store_;
  const SupportLogClock clock_;
  mutable std::mutex mutex_;
  std::optional<Record> record_;
};

}  // namespace brelmox
