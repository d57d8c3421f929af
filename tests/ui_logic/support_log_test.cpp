// SPDX-License-Identifier: MIT
// The support log: its content, from a clock moved by hand into a store in memory, and over
// the dialog shell with a simulated device, the outcomes an update can have.

#include "session/support_log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "rig/image_files.h"
#include "session/status_texts.h"
#include "tests/support/logged_shell.h"

namespace brelmox::test {
namespace {

using std::chrono::milliseconds;
using testing::HasSubstr;
using Direction = ReportObserver::Direction;

constexpr int kWatchdog = UpdateSession::kWatchdogTimer;
constexpr int kDevice = UpdateSession::kDeviceTimer;

class MemoryStore final : public SupportLogStore {
 public:
  std::string Program() override { return "brelmox-updater 9.8.7"; }
  std::string System() override { return "TestOS 1.0"; }
  void Keep(std::string_view text, std::chrono::system_clock::time_point started) override {
    std::lock_guard lock(mutex_);
    logs_.emplace_back(text);
    starts.push_back(started);
  }
  std::vector<std::string> Logs() const {
    std::lock_guard lock(mutex_);
    return logs_;
  }
  std::vector<std::chrono::system_clock::time_point> starts;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> logs_;
};

// Both clocks move only when told; the wall clock starts at 2026-12-16 22:10:05 UTC.
struct HandClock {
  std::chrono::system_clock::time_point wall{std::chrono::seconds(1797459005)};
  std::chrono::steady_clock::time_point steady{std::chrono::hours(1)};
  void Advance(milliseconds step) {
    wall += step;
    steady += step;
  }
  SupportLogClock Clock() {
    return {[this] { return wall; }, [this] { return steady; }};
  }
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The line of an event ("end", "device"...), or "" when there is none.
std::string EventLine(const std::string& log, std::string_view event) {
  for (const std::string& line : Lines(log)) {
    if (line.starts_with("{\"event\":\"" + std::string(event) + "\"")) return line;
  }
  return {};
}

TEST(SupportLogTime, IsUtcInIso8601WithMilliseconds) {
  struct Case {
    std::chrono::milliseconds sinceEpoch;
    const char* text;
  };
  const Case cases[] = {
      {milliseconds(0), "1970-01-01T00:00:00.000Z"},
      {milliseconds(-1), "1969-12-31T23:59:59.999Z"},
      {milliseconds(951'782'400'000), "2000-02-29T00:00:00.000Z"},  // a leap day
      {milliseconds(1'797'459'005'120), "2026-12-16T22:10:05.120Z"},
      {milliseconds(4'102'444'799'999), "2099-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UtcText(std::chrono::system_clock::time_point(c.sinceEpoch)), c.text);
  }
}

// The whole log of a short update, byte for byte: the facts, each status and presence change
// with its times, the end, and the reports as the trace writes them. Outside texts with
// control characters or bytes that are not UTF-8 reach it escaped.
TEST(SupportLog, WritesTheFactsTheStatusesTheEndAndTheReports) {
  HandClock clock;
  MemoryStore store;
  SupportLog log(store, clock.Clock());
  log.Begin();
  clock.Advance(milliseconds(2));
  const std::vector<std::uint8_t> shortReport{0x00, 0x55};
  log.OnReport(Direction::kOut, shortReport, clock.steady);
  log.OnTransferStatus(TransferStatus::kUpdating);
  log.Describe({.manufacturer = "QAR\x1b[2JVELT",
                .product = "KV874C DFU\xff",
                .model = "KV874C flash unit",
                .place = "1-2.3",
                .path = "/dev/hidraw3",
                .imageFile = "kv874c.dfu",
                .imageModel = "KV874C",
                .imageModelCode = 0x21,
                .imageVersion = "V1.0",
                .imageBytes = 3072,
                .imagePackets = 57,
                .imageCrc = 0xB0C901C2});
  clock.Advance(milliseconds(1500));
  log.OnDeviceGone();
  log.OnDeviceGone();  // presence repeats itself while there is none
  clock.Advance(milliseconds(2000));
  log.OnTransferStatus(TransferStatus::kTimedOut);
  log.OnDeviceConnected({});  // after the end: not the update's any more

  log.WriteIfEnded();
  ASSERT_EQ(store.Logs().size(), 1u);
  EXPECT_EQ(store.starts.front(),
            std::chrono::system_clock::time_point(std::chrono::seconds(1797459005)));
  EXPECT_EQ(
      store.Logs().front(),
      "{\"event\":\"log\",\"program\":\"brelmox-updater 9.8.7\",\"system\":\"TestOS 1.0\","
      "\"started\":\"2026-12-16T22:10:05.000Z\"}\n"
      "{\"event\":\"device\",\"manufacturer\":\"QAR\\u001b[2JVELT\",\"product\":\"KV874C "
      "DFU\xEF\xBF\xBD\",\"model\":\"KV874C flash unit\",\"place\":\"1-2.3\",\"path\":\"/dev/"
      "hidraw3\"}\n"
      "{\"event\":\"image\",\"file\":\"kv874c.dfu\",\"model\":\"KV874C\",\"modelCode\":\"0x0021\","
      "\"version\":\"V1.0\",\"bytes\":3072,\"packets\":57,\"crc\":\"0xB0C901C2\"}\n"
      "{\"event\":\"status\",\"time\":\"2026-12-16T22:10:05.002Z\",\"t\":0.002000,"
      "\"text\":\"Updating....\"}\n"
      "{\"event\":\"device gone\",\"time\":\"2026-12-16T22:10:06.502Z\",\"t\":1.502000}\n"
      "{\"event\":\"status\",\"time\":\"2026-12-16T22:10:08.502Z\",\"t\":3.502000,"
      "\"text\":\"Time out.\"}\n"
      "{\"event\":\"end\",\"time\":\"2026-12-16T22:10:08.502Z\",\"t\":3.502000,"
      "\"result\":\"time out\",\"status\":\"Time out.\"}\n"
      "{\"event\":\"reports\",\"kept\":1,\"dropped\":0}\n"
      "{\"t\":0.002000,\"dir\":\"out\",\"what\":\"report of 2 bytes\",\"report\":\"0055\"}\n");
}

// However long the update, the log keeps the last kReportsKept reports, oldest first, and
// says how many went before them.
TEST(SupportLog, KeepsTheLastReportsInARing) {
  HandClock clock;
  MemoryStore store;
  SupportLog log(store, clock.Clock());
  log.Begin();
  log.OnTransferStatus(TransferStatus::kUpdating);
  const std::size_t total = SupportLog::kReportsKept + 44;
  for (std::size_t i = 1; i <= total; ++i) {
    log.OnReport(Direction::kIn, std::vector<std::uint8_t>(i), clock.steady);
  }
  log.OnTransferStatus(TransferStatus::kSucceeded);
  log.WriteIfEnded();
  ASSERT_EQ(store.Logs().size(), 1u);
  const std::string text = store.Logs().front();
  EXPECT_EQ(EventLine(text, "reports"), "{\"event\":\"reports\",\"kept\":256,\"dropped\":44}");
  std::vector<std::string> reports;
  for (const std::string& line : Lines(text)) {
    if (line.starts_with("{\"t\"")) reports.push_back(line);
  }
  ASSERT_EQ(reports.size(), SupportLog::kReportsKept);
  EXPECT_THAT(reports.front(), HasSubstr("\"what\":\"report of 45 bytes\""));
  EXPECT_THAT(reports.back(), HasSubstr("\"what\":\"report of 300 bytes\""));
}

// A log is kept once, when its update has ended or the window ends under it; a Start that
// began nothing leaves none.
TEST(SupportLog, IsKeptOnceAndOnlyForAnUpdateThatBegan) {
  HandClock clock;
  MemoryStore store;
  SupportLog log(store, clock.Clock());

  log.Begin();
  log.Abandon();
  log.WriteUnfinished();
  EXPECT_TRUE(store.Logs().empty()) << "a Start that began nothing";

  log.Begin();
  log.OnTransferStatus(TransferStatus::kUpdating);
  log.WriteIfEnded();
  EXPECT_TRUE(store.Logs().empty()) << "still running";
  log.WriteUnfinished();
  ASSERT_EQ(store.Logs().size(), 1u);
  EXPECT_EQ(EventLine(store.Logs()[0], "end"),
            "{\"event\":\"end\",\"time\":\"2026-12-16T22:10:05.000Z\",\"t\":0.000000,"
            "\"result\":\"unfinished\",\"status\":\"Updating....\"}");

  // An update that ended and was not written yet when the next Start came is kept first.
  log.Begin();
  log.OnTransferStatus(TransferStatus::kUpdating);
  log.OnTransferStatus(TransferStatus::kSucceeded);
  log.Begin();
  ASSERT_EQ(store.Logs().size(), 2u);
  EXPECT_THAT(EventLine(store.Logs()[1], "end"), HasSubstr("\"result\":\"success\""));
  log.WriteIfEnded();
  log.WriteUnfinished();
  EXPECT_EQ(store.Logs().size(), 2u);
}

std::vector<std::string> StatusTexts(const std::string& log) {
  std::vector<std::string> texts;
  for (const std::string& line : Lines(log)) {
    const std::size_t at = line.find("\"text\":\"");
    if (line.starts_with("{\"event\":\"status\"") && at != std::string::npos) {
      texts.push_back(line.substr(at + 8, line.size() - at - 10));
    }
  }
  return texts;
}

// Each way an update ends leaves one log with its statuses and its result; the ticks of the
// timer that ends it (the watchdog for a time-out) write it.
TEST(SupportLogOverTheShell, EachOutcomeLeavesOneLog) {
  struct Case {
    const char* name;
    SimUpdateDeviceFaults faults;
    std::optional<TransferStatus> awaited;  // comes from the device before the ticks
    int timer;
    std::vector<std::string> statuses;
    const char* result;
    bool unplug;                        // the device is unplugged once the update runs
    std::vector<std::string> presence;  // the presence changes told
  };
  SimUpdateDeviceFaults noAnswer;
  noAnswer.noAnswerAt = 0;
  SimUpdateDeviceFaults wrongCrc;
  wrongCrc.wrongCrcAt = 0;
  SimUpdateDeviceFaults holding;
  holding.holdAnswers = true;
  const std::vector<Case> cases = {
      {"success",
       {},
       TransferStatus::kSucceeded,
       kDevice,
       {"Updating....", "RESET DEVICE", "Updated successfully."},
       "success",
       false,
       {}},
      {"no answer",
       noAnswer,
       std::nullopt,
       kWatchdog,
       {"Updating....", "Time out."},
       "time out",
       false,
       {}},
      {"error answer",
       wrongCrc,
       TransferStatus::kErrorAnswer,
       kWatchdog,
       {"Updating....", "Err-1", "Time out."},
       "time out",
       false,
       {}},
      {"device removed",
       holding,
       std::nullopt,
       kWatchdog,
       {"Updating....", "Time out."},
       "time out",
       true,
       {"device gone"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStore store;
    LoggedShell rig(store, c.faults);
    TempImage image({"KV874C", 3 * 1024});
    rig.StartWith(image.path);
    if (c.unplug) rig.bus.Unplug(rig.deviceId);  // told at once on this, the window's, thread
    if (c.awaited) {
      ASSERT_TRUE(rig.events.WaitForStatus(*c.awaited, std::chrono::seconds(60)));
    }
    for (int ticks = 0; store.Logs().empty() && ticks < 1000; ++ticks) rig.shell->OnTimer(c.timer);
    ASSERT_EQ(store.Logs().size(), 1u);
    const std::string log = store.Logs().front();
    EXPECT_EQ(StatusTexts(log), c.statuses);
    std::vector<std::string> presence;
    for (const char* event : {"device gone", "device connected"}) {
      if (!EventLine(log, event).empty()) presence.push_back(event);
    }
    EXPECT_EQ(presence, c.presence);
    EXPECT_THAT(EventLine(log, "end"), HasSubstr("\"result\":\"" + std::string(c.result) +
                                                 "\",\"status\":\"" + c.statuses.back() + "\""));
    EXPECT_THAT(log, HasSubstr("\"what\":\"header mode "));
    rig.shell->End();
    EXPECT_EQ(store.Logs().size(), 1u) << "the end of the window adds none";
  }
}

// The log names the device as the link read it, its place on the bus, and the image sent.
TEST(SupportLogOverTheShell, NamesTheDeviceAndTheImage) {
  MemoryStore store;
  LoggedShell rig(store);
  TempImage image({"KV874C", 3 * 1024});
  rig.StartWith(image.path);
  ASSERT_TRUE(rig.events.WaitForStatus(TransferStatus::kSucceeded, std::chrono::seconds(60)));
  rig.shell->OnTimer(kDevice);
  ASSERT_EQ(store.Logs().size(), 1u);
  const std::string log = store.Logs().front();
  const std::string place = rig.bus.BusPlace(rig.shell->Snapshot().devicePath);
  ASSERT_FALSE(place.empty());
  EXPECT_EQ(EventLine(log, "device"),
            "{\"event\":\"device\",\"manufacturer\":\"QARVELT\",\"product\":\"KV874C DFU\","
            "\"model\":\"KV874C flash unit\",\"place\":\"" +
                place + "\",\"path\":\"" + rig.shell->Snapshot().devicePath + "\"}");
  std::ifstream file(image.path, std::ios::binary);
  std::uint8_t crc[4] = {};
  file.read(reinterpret_cast<char*>(crc), 4);
  char crcText[16];
  std::snprintf(crcText, sizeof crcText, "0x%02X%02X%02X%02X", crc[3], crc[2], crc[1], crc[0]);
  EXPECT_THAT(EventLine(log, "image"),
              HasSubstr("\"file\":\"image.dfu\",\"model\":\"KV874C\",\"modelCode\":\"0x"));
  EXPECT_THAT(EventLine(log, "image"),
              HasSubstr("\"version\":\"V1.0\",\"bytes\":3072,\"packets\":57,\"crc\":\"" +
                        std::string(crcText) + "\""));
}

// The window that closes while the update runs keeps its log as unfinished.
TEST(SupportLogOverTheShell, TheWindowClosingMidUpdateKeepsTheLogUnfinished) {
  MemoryStore store;
  SimUpdateDeviceFaults holding;
  holding.holdAnswers = true;
  LoggedShell rig(store, holding);
  TempImage image({"KV874C", 3 * 1024});
  rig.StartWith(image.path);
  ASSERT_TRUE(rig.shell->Snapshot().updating);
  rig.shell->End();
  ASSERT_EQ(store.Logs().size(), 1u);
  EXPECT_THAT(EventLine(store.Logs().front(), "end"),
              HasSubstr("\"result\":\"unfinished\",\"status\":\"Updating....\""));
}

}  // namespace
}  // namespace brelmox::test
