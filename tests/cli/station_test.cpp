// SPDX-License-Identifier: MIT
// `brelmox station` over a simulated bus that the test fills and empties while the tool runs,
// as a production line does: units one after another, batches that overlap, a unit that stays
// on the bus, failures, an unwritable record and Ctrl-C. The test acts on what the tool writes
// (its JSON events) and checks the record line by line.

#include <algorithm>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "cli/record/sha256.h"
#include "cli/run/multi_reporter.h"
#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;

// Standard output whose lines a test can wait for as the tool writes them.
class WatchedLines final : public std::streambuf {
 public:
  // Waits for the first JSON line after those already taken that `wanted` accepts, or for the
  // tool's end (then null).
  nlohmann::json WaitFor(const std::function<bool(const nlohmann::json&)>& wanted) {
    std::unique_lock lock(mutex_);
    for (;;) {
      for (; next_ < lines_.size(); ++next_) {
        const nlohmann::json line = nlohmann::json::parse(lines_[next_], nullptr, false);
        if (wanted(line)) {
          ++next_;
          return line;
        }
      }
      if (closed_) return nullptr;
      added_.wait(lock);
    }
  }
  // The tool has begun, or ended.
  void Open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    added_.notify_all();
  }
  std::vector<nlohmann::json> All() {
    std::lock_guard lock(mutex_);
    std::vector<nlohmann::json> all;
    for (const std::string& line : lines_) all.push_back(nlohmann::json::parse(line));
    return all;
  }

 private:
  int overflow(int c) override {
    std::lock_guard lock(mutex_);
    if (c == '\n') {
      lines_.push_back(std::exchange(current_, {}));
      added_.notify_all();
    } else if (c != EOF) {
      current_ += static_cast<char>(c);
    }
    return c;
  }

  std::mutex mutex_;
  std::condition_variable added_;
  std::vector<std::string> lines_;
  std::string current_;
  std::size_t next_ = 0;
  bool closed_ = false;
};

class StationTest : public CliTest {
 protected:
  void TearDown() override {
    if (tool_.joinable()) tool_.join();
    CliTest::TearDown();
  }

  // Runs `brelmox station --json --yes IMAGE --record RECORD args...` on a thread of its own.
  void Launch(std::vector<std::string> args) {
    args.insert(args.begin(), {"station", "--json", "--yes", image_});
    lines_.Open();
    tool_ = std::thread([this, args] {
      code_ = RunBrelmox(args, io_, [this](const std::vector<SimulatedDevice>&) {
        return std::make_unique<LentPlatform>(bus_);
      });
      lines_.Close();
    });
  }
  int Finish() {
    tool_.join();
    return code_;
  }

  std::shared_ptr<SimUpdateDevice> Plug(const std::string& place, SimUpdateDeviceFaults faults = {},
                                        SimUpdateDevice::Timing timing = {}) {
    auto unit = std::make_shared<SimUpdateDevice>(timing);
    unit->SetFaults(std::move(faults));
    ids_[unit.get()] = bus_.Plug({.place = place}, unit);
    devices_.push_back(unit);
    return unit;
  }
  void Unplug(const std::shared_ptr<SimUpdateDevice>& unit) { bus_.Unplug(ids_.at(unit.get())); }

  // The end event of the unit numbered `unit`.
  nlohmann::json WaitForEnd(int unit) {
    return lines_.WaitFor([unit](const nlohmann::json& line) {
      return line.value("event", "") == "end" && line.value("unit", 0) == unit;
    });
  }

  std::vector<nlohmann::json> RecordLines() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(record_);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  // What every line of a run says of the image and the run. Every unit has a serial number of
  // its own, and the units are numbered 1 to N, each once: in the order they began, while the
  // lines come in the order they ended.
  void ExpectRunFields(const std::vector<nlohmann::json>& record) const {
    ASSERT_FALSE(record.empty());
    std::set<std::string> serials;
    std::set<std::size_t> units;
    std::ifstream in(image_, std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    for (std::size_t i = 0; i < record.size(); ++i) {
      SCOPED_TRACE(record[i].dump());
      EXPECT_EQ(record[i]["run"], record[0]["run"]);
      EXPECT_EQ(record[i]["run"].get<std::string>().size(), 32u);
      units.insert(record[i]["unit"].get<std::size_t>());
      EXPECT_EQ(record[i]["image"], image_);
      EXPECT_EQ(record[i]["version"], "V1.0");
      EXPECT_EQ(record[i]["sha256"], Sha256Hex(bytes));
      EXPECT_EQ(record[i]["manufacturer"], "Qarvelt");
      EXPECT_EQ(record[i]["product"], "KV874C DFU");
      ASSERT_TRUE(record[i]["serial"].is_string());
      serials.insert(record[i]["serial"].get<std::string>());
      EXPECT_EQ(record[i]["model"], "KV874C flash unit");
      for (const char* field : {"start", "end"}) {
        EXPECT_TRUE(std::regex_match(record[i][field].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")));
      }
      EXPECT_LE(record[i]["start"], record[i]["end"]);
      EXPECT_GE(record[i]["seconds"], 0);
    }
    EXPECT_EQ(serials.size(), record.size());
    EXPECT_EQ(units.size(), record.size());
    EXPECT_EQ(*units.begin(), 1u);
    EXPECT_EQ(*units.rbegin(), record.size());
  }

  void ExpectLine(const nlohmann::json& line, const std::string& place,
                  const std::string& outcome) {
    SCOPED_TRACE(line.dump());
    EXPECT_EQ(line["place"], place);
    EXPECT_EQ(line["outcome"], outcome);
    EXPECT_EQ(line["result"], outcome == "Updated successfully." ? "success" : "failure");
    // A script reads the outcome by its code, which stays when the words change.
    const std::map<std::string, std::string> codes = {{"Updated successfully.", "updated"},
                                                      {"Time out.", "time-out"},
                                                      {"interrupted", "interrupted"}};
    EXPECT_EQ(line["code"], codes.at(outcome));
  }

  void SetUp() override {
    CliTest::SetUp();
    image_ = WriteImage("image.dfu", "KV874C", kPayload);
    record_ = (dir_ / "record.jsonl").string();
    io_.out.rdbuf(&lines_);
  }

  static constexpr std::size_t kPayload = 3 * 1024;  // three pages: room for the faults
  std::string image_;
  std::string record_;
  WatchedLines lines_;
  std::map<const SimUpdateDevice*, SimDeviceId> ids_;
  std::thread tool_;
  int code_ = -1;
};

TEST(Sha256, IsTheStandardDigest) {
  const std::string abc = "abc";
  EXPECT_EQ(Sha256Hex({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()}),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A label scanned on the terminal while the units' lines are drawn is echoed under them: the
// next redraw goes up over the echo too, so no old line is left standing on the screen.
TEST(StationScreen, ALabelTypedUnderTheLinesIsTakenOffWithThem) {
  std::ostringstream out;
  std::ostringstream err;
  const CliIo io{.out = out, .err = err, .inIsTerminal = true, .outIsTerminal = true};
  MultiReporter reporter(io, false, MultiReporter::Layout::kStation);
  reporter.Add({.path = "p", .place = "1-1", .product = "KV874C DFU", .model = "m", .slot = ""}, 1);
  reporter.Redraw(true);  // the unit's line and the tally
  out.str("");
  reporter.LineEchoed();
  reporter.Redraw(true);
  EXPECT_TRUE(out.str().starts_with("\x1b[3A")) << out.str();
}

// Ten units plugged into the same socket one after another, each leaving the bus after its
// update as a unit that restarts does. The image on disk is replaced after the first: what is
// written is what was checked at the start.
TEST_F(StationTest, TenUnitsOneAfterAnother) {
  Launch({"--record", record_, "--count", "10"});
  std::vector<std::shared_ptr<SimUpdateDevice>> units;
  for (int i = 1; i <= 10; ++i) {
    units.push_back(Plug("2-1"));
    const nlohmann::json end = WaitForEnd(i);
    ASSERT_FALSE(end.is_null()) << err_.str();
    EXPECT_EQ(end["status"], "Updated successfully.");
    if (i == 1) WriteImage("image.dfu", "KV874C", 2 * 1024 + 4, "0.2");
    Unplug(units.back());
  }
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  for (const auto& unit : units) EXPECT_EQ(unit->Model().Payload(), Payload(kPayload));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 10u);
  for (std::size_t i = 0; i < record.size(); ++i) {
    ExpectLine(record[i], "2-1", "Updated successfully.");
    EXPECT_EQ(record[i]["path"], SimBus::PathOf(static_cast<SimDeviceId>(i)));
  }
  // Ten units in one socket: ten serial numbers, as the bus made them up.
  EXPECT_EQ(record[0]["serial"], "SIM0001");
  EXPECT_EQ(record[9]["serial"], "SIM0010");
  WriteImage("image.dfu", "KV874C", kPayload);  // the sums below are of the image written
  ExpectRunFields(record);
  const nlohmann::json summary = lines_.All().back();
  EXPECT_EQ(summary["event"], "summary");
  EXPECT_EQ(summary["succeeded"], 10);
}

// Three units at once, and three more while the first three are being updated.
TEST_F(StationTest, OverlappingBatchesOfThree) {
  constexpr auto kFullSpeed = SimUpdateDevice::Timing::kFullSpeed;
  Launch({"--record", record_, "--count", "6"});
  std::vector<std::shared_ptr<SimUpdateDevice>> units;
  for (int i = 1; i <= 3; ++i) units.push_back(Plug("3-" + std::to_string(i), {}, kFullSpeed));
  for (int started = 0; started < 3;) {
    ASSERT_FALSE(
        lines_
            .WaitFor([](const nlohmann::json& line) { return line.value("event", "") == "status"; })
            .is_null());
    ++started;
  }
  for (int i = 4; i <= 6; ++i) units.push_back(Plug("3-" + std::to_string(i), {}, kFullSpeed));
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  for (const auto& unit : units) EXPECT_EQ(unit->Model().Payload(), Payload(kPayload));
  std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 6u);
  ExpectRunFields(record);
  // Each unit once; the lines come in the order the units ended.
  std::set<std::string> places;
  for (const nlohmann::json& line : record) {
    ExpectLine(line, line["place"], "Updated successfully.");
    places.insert(line["place"]);
  }
  EXPECT_EQ(places, (std::set<std::string>{"3-1", "3-2", "3-3", "3-4", "3-5", "3-6"}));
}

// A unit that stays on the bus after its update (a trigger in agency mode does) is not updated
// again; plugged in anew, it is. A device the image does not fit is named once and left alone.
TEST_F(StationTest, AUnitIsUpdatedOncePerPlugIn) {
  Launch({"--record", record_, "--count", "3"});
  auto stays = Plug("4-1");
  ASSERT_FALSE(WaitForEnd(1).is_null()) << err_.str();
  const std::size_t reportsAfterUpdate = stays->ReportsReceived();
  auto trigger = std::make_shared<SimUpdateDevice>();
  bus_.Plug({.manufacturer = u"Radio Co", .product = u"USE CUSTOM HID", .place = "4-9"}, trigger);
  devices_.push_back(trigger);
  Plug("4-2");
  ASSERT_FALSE(WaitForEnd(2).is_null()) << err_.str();
  EXPECT_EQ(stays->ReportsReceived(), reportsAfterUpdate);

  Unplug(stays);
  auto again = Plug("4-1");
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();
  EXPECT_EQ(stays->ReportsReceived(), reportsAfterUpdate);
  EXPECT_EQ(again->Model().Payload(), Payload(kPayload));
  EXPECT_EQ(trigger->ReportsReceived(), 0u);

  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 3u);
  ExpectRunFields(record);
  ExpectLine(record[0], "4-1", "Updated successfully.");
  ExpectLine(record[1], "4-2", "Updated successfully.");
  ExpectLine(record[2], "4-1", "Updated successfully.");
  std::size_t skips = 0;
  for (const nlohmann::json& line : lines_.All()) {
    if (line["event"] != "skip") continue;
    ++skips;
    EXPECT_EQ(line["place"], "4-9");
    EXPECT_THAT(line["reason"].get<std::string>(), HasSubstr("does not fit it"));
  }
  EXPECT_EQ(skips, 1u);
  EXPECT_EQ(lines_.All().back()["leftAlone"], 1);
}

// The station reads only what arrives. Devices it leaves alone (one the image does not fit,
// one this user may not open, another maker's) and units updated and left on the bus are
// neither opened nor probed again while they stay, as further units arrive one after another;
// each unit is updated once. A unit plugged in under the path of one that left, as a system
// that reuses its node names gives it, is a new arrival.
TEST_F(StationTest, WhatStaysOnTheBusIsNotReadAgain) {
  std::vector<SimDeviceId> stay = {
      bus_.Plug({.product = u"USE CUSTOM HID", .place = "11-7"}, nullptr),
      bus_.Plug({.openable = false, .place = "11-8"}, nullptr),
      bus_.Plug({.vendorId = 0x1234, .place = "11-9"}, nullptr)};
  Launch({"--record", record_, "--count", "5"});
  // A device that cannot be opened is looked at a few times, as its rights may come late.
  ASSERT_FALSE(lines_
                   .WaitFor([](const nlohmann::json& line) {
                     return line.value("event", "") == "skip" && line.value("place", "") == "11-8";
                   })
                   .is_null());
  std::vector<std::shared_ptr<SimUpdateDevice>> units;
  for (int i = 1; i <= 4; ++i) {
    units.push_back(Plug("11-" + std::to_string(i)));
    ASSERT_FALSE(WaitForEnd(i).is_null()) << err_.str();
    stay.push_back(ids_.at(units.back().get()));
  }
  std::map<SimDeviceId, SimDeviceStats> before;
  for (const SimDeviceId id : stay) before[id] = bus_.StatsOf(id);
  std::vector<std::size_t> reports;
  for (const auto& unit : units) reports.push_back(unit->ReportsReceived());

  const SimDeviceId first = ids_.at(units[0].get());
  Unplug(units[0]);
  auto replugged = std::make_shared<SimUpdateDevice>();
  devices_.push_back(replugged);
  bus_.Plug({.place = "11-1", .path = SimBus::PathOf(first)}, replugged);
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  EXPECT_EQ(replugged->Model().Payload(), Payload(kPayload));
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i]->ReportsReceived(), reports[i]) << "unit " << i + 1;
  }
  for (const SimDeviceId id : stay) {
    SCOPED_TRACE(SimBus::PathOf(id));
    EXPECT_EQ(bus_.StatsOf(id).opens, before[id].opens);
    EXPECT_EQ(bus_.StatsOf(id).probes, before[id].probes);
  }
  EXPECT_EQ(before[stay[0]].probes, 1u);
  EXPECT_EQ(before[stay[1]].probes, 10u);
  EXPECT_EQ(before[stay[2]].probes, 0u);

  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 5u);
  for (std::size_t i = 0; i < record.size(); ++i) {
    ExpectLine(record[i], "11-" + std::to_string(i % 4 + 1), "Updated successfully.");
  }
  EXPECT_EQ(record[4]["path"], record[0]["path"]);
  std::multiset<std::string> skipped;
  for (const nlohmann::json& line : lines_.All()) {
    if (line["event"] == "skip") skipped.insert(line["place"]);
  }
  EXPECT_EQ(skipped, (std::multiset<std::string>{"11-7", "11-8"}));
}

// A unit that leaves in the middle of its update, its path taken at once by the next unit: the
// next one is updated once the first has ended, not before and not twice.
TEST_F(StationTest, AUnitUnderThePathOfOneStillEndingWaitsForIt) {
  Launch({"--record", record_, "--count", "2"});
  SimUpdateDeviceFaults vanish;
  vanish.vanishAt = 50;  // in the third page
  auto leaves = Plug("12-1", vanish);
  ASSERT_TRUE(leaves->WaitForReports(51));
  auto next = std::make_shared<SimUpdateDevice>();
  devices_.push_back(next);
  bus_.Plug({.place = "12-1", .path = SimBus::PathOf(ids_.at(leaves.get()))}, next);
  EXPECT_EQ(Finish(), kExitUpdateFailed) << err_.str();

  EXPECT_EQ(next->Model().Payload(), Payload(kPayload));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 2u);
  ExpectLine(record[0], "12-1", "Time out.");
  ExpectLine(record[1], "12-1", "Updated successfully.");
  EXPECT_EQ(record[1]["path"], record[0]["path"]);
  EXPECT_LE(record[0]["end"], record[1]["start"]);
}

// A unit that stalls and one unplugged in the middle of its update are recorded as failed, and
// the units around them are updated all the same; the run ends with the exit code of a failure.
TEST_F(StationTest, FailingUnitsAreRecordedAndTheOthersGoOn) {
  Launch({"--record", record_, "--count", "4"});
  SimUpdateDeviceFaults stall;
  stall.noAnswerAt = 38;  // the answer to the second page
  SimUpdateDeviceFaults unplug;
  unplug.vanishAt = 50;  // in the third page
  auto first = Plug("5-1");
  auto stalls = Plug("5-2", stall);
  auto vanishes = Plug("5-3", unplug);
  ASSERT_FALSE(WaitForEnd(3).is_null()) << err_.str() << lines_.All().size();
  auto last = Plug("5-4");
  EXPECT_EQ(Finish(), kExitUpdateFailed);
  EXPECT_THAT(err_.str(), HasSubstr("2 of 4 devices failed: 5-2 (Time out.), 5-3 (Time out.)"));

  EXPECT_EQ(first->Model().Payload(), Payload(kPayload));
  EXPECT_EQ(last->Model().Payload(), Payload(kPayload));
  EXPECT_FALSE(stalls->Model().ImageComplete());
  EXPECT_FALSE(vanishes->Model().ImageComplete());
  std::map<std::string, nlohmann::json> byPlace;
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 4u);
  for (const nlohmann::json& line : record) byPlace[line["place"]] = line;
  ExpectLine(byPlace["5-1"], "5-1", "Updated successfully.");
  ExpectLine(byPlace["5-2"], "5-2", "Time out.");
  ExpectLine(byPlace["5-3"], "5-3", "Time out.");
  ExpectLine(byPlace["5-4"], "5-4", "Updated successfully.");
  EXPECT_EQ(byPlace["5-2"]["exitCode"], kExitUpdateFailed);
  EXPECT_EQ(bus_.OpenHandleCount(), 0u);
}

// The serial number is the device's own text, whatever it holds: escaped in the record, so
// that the line stays one line of JSON with no control byte, and null for a unit without one.
TEST_F(StationTest, TheRecordKeepsEachUnitsSerialNumberSafely) {
  const std::u16string hostile = u"QV\n\x1b[2J\x85\"\\\xD800-7";
  for (const SimDeviceInfo& info : {SimDeviceInfo{.serial = hostile, .place = "10-1"},
                                    SimDeviceInfo{.serial = std::nullopt, .place = "10-2"}}) {
    devices_.push_back(std::make_shared<SimUpdateDevice>());
    bus_.Plug(info, devices_.back());
  }
  Launch({"--record", record_, "--count", "2"});
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  std::ifstream in(record_, std::ios::binary);
  const std::string raw{std::istreambuf_iterator<char>(in), {}};
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    EXPECT_FALSE(byte < 0x20 && byte != '\n') << "control byte at " << i;
    EXPECT_NE(byte, 0x7F);
    EXPECT_FALSE(byte == 0xC2 && i + 1 < raw.size() &&
                 static_cast<unsigned char>(raw[i + 1]) <= 0x9F)
        << "C1 control at " << i;
  }
  std::map<std::string, nlohmann::json> byPlace;
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 2u);
  for (const nlohmann::json& line : record) byPlace[line["place"]] = line;
  // The lone surrogate cannot be UTF-8: it becomes U+FFFD.
  EXPECT_EQ(byPlace["10-1"]["serial"], "QV\n\x1b[2J\u0085\"\\\uFFFD-7");
  EXPECT_TRUE(byPlace["10-2"]["serial"].is_null());
}

// Eight units that a hub brings at once are updated together.
TEST_F(StationTest, EightUnitsThroughAHub) {
  std::vector<std::shared_ptr<SimUpdateDevice>> units;
  for (int i = 1; i <= 8; ++i) {
    units.push_back(Plug("6-1." + std::to_string(i), {}, SimUpdateDevice::Timing::kFullSpeed));
  }
  Launch({"--record", record_, "--count", "8"});
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();
  for (const auto& unit : units) EXPECT_EQ(unit->Model().Payload(), Payload(kPayload));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 8u);
  ExpectRunFields(record);
}

// A record that cannot be written stops the run before any unit; one that fails later (its
// folder gone before the first line) stops new units from starting, lets the running ones
// finish, says why and ends with an error.
TEST_F(StationTest, ARecordThatCannotBeWrittenStopsTheRunAtOnce) {
  auto untouched = Plug("7-1");
  Launch({"--record", dir_.string()});
  EXPECT_EQ(Finish(), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr(dir_.string() + ": a folder; the record is written only"));
  EXPECT_EQ(untouched->ReportsReceived(), 0u);
}

TEST_F(StationTest, ARecordThatFailsLaterLetsTheRunningUnitsFinish) {
  const std::filesystem::path folder = dir_ / "records";
  std::filesystem::create_directory(folder);
  record_ = (folder / "record.jsonl").string();
  Launch({"--record", record_});
  ASSERT_FALSE(lines_
                   .WaitFor([](const nlohmann::json& line) {
                     return line.value("text", "").starts_with("Recording every unit");
                   })
                   .is_null());
  std::filesystem::remove(folder);
  // The first unit waits for its answers until the second has ended and failed to be recorded.
  SimUpdateDeviceFaults hold;
  hold.holdAnswers = true;
  auto slow = Plug("7-3", hold);
  ASSERT_FALSE(lines_
                   .WaitFor([](const nlohmann::json& line) {
                     return line.value("event", "") == "connect" && line.value("unit", 0) == 1;
                   })
                   .is_null());
  auto quick = Plug("7-2");
  ASSERT_FALSE(lines_
                   .WaitFor([](const nlohmann::json& line) {
                     return line.value("event", "") == "note" &&
                            line.value("text", "").find("cannot be written") != std::string::npos;
                   })
                   .is_null());
  auto late = Plug("7-4");
  slow->SetFaults({});
  slow->ReleaseHeldAnswers();
  EXPECT_EQ(Finish(), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr(record_ + ": the record cannot be written ("));
  EXPECT_THAT(err_.str(), HasSubstr("not in the record: 7-2 (unit 2), 7-3 (unit 1)"));
  EXPECT_EQ(quick->Model().Payload(), Payload(kPayload));
  EXPECT_EQ(slow->Model().Payload(), Payload(kPayload));
  EXPECT_EQ(late->ReportsReceived(), 0u);
}

// Without a terminal the first Ctrl-C stops the units being updated; they are recorded as
// interrupted. Ctrl-C while no unit is being updated ends the run as it stands.
TEST_F(StationTest, CtrlCStopsTheRunningUnitsOrEndsAnIdleRun) {
  SimUpdateDeviceFaults hold;
  hold.holdAnswers = true;
  auto held = std::make_shared<SimUpdateDevice>();
  held->SetFaults(hold);
  devices_.push_back(held);
  bus_.Plug({.place = "8-1"}, std::make_shared<InterruptingDevice>(held, interrupt_));
  Launch({"--record", record_});
  EXPECT_EQ(Finish(), kExitInterrupted);
  EXPECT_THAT(err_.str(), HasSubstr("update stopped; the links are closed"));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 1u);
  ExpectLine(record[0], "8-1", "interrupted");
  EXPECT_EQ(record[0]["exitCode"], kExitInterrupted);
  EXPECT_EQ(bus_.OpenHandleCount(), 0u);

  // Nothing being written: the run ends, and its exit code is that of the units it finished.
  SimBus empty;
  interrupt_.Raise();
  EXPECT_EQ(Run({"station", "--yes", image_}, &empty), kExitSuccess) << err_.str();
}

TEST_F(StationTest, AsksOnceOrRefusesWithoutATerminal) {
  auto unit = Plug("9-1");
  EXPECT_EQ(Run({"station", image_}), kExitUsage);
  EXPECT_THAT(err_.str(), HasSubstr("add --yes to update every unit that " + image_));

  io_.inIsTerminal = true;
  Type("n\n");
  EXPECT_EQ(Run({"station", "--record", record_, image_}), kExitFailure);
  EXPECT_THAT(err_.str(),
              HasSubstr("Update every unit that this image fits with " + image_ + "? [y/N] "));
  EXPECT_EQ(unit->ReportsReceived(), 0u);
  EXPECT_FALSE(std::filesystem::exists(record_));

  EXPECT_EQ(Run({"station", "--yes", "--count", "0", image_}), kExitUsage);
  EXPECT_EQ(Run({"station", "--yes", (dir_ / "missing.dfu").string()}), kExitImageRefused);
}

// Who ran the line, the lot and the slots' names go into every line, and the run's first event
// names them with the run's id; the raw place stays beside the slot's name, and a place the line
// did not name has none.
TEST_F(StationTest, TheRecordNamesTheOperatorTheLotAndTheSlots) {
  Launch({"--record", record_, "--count", "3", "--operator", "Ana Lima", "--lot", "L-17/B",
          "--places", "11-1=slot1,11-2=slot2"});
  for (const char* place : {"11-1", "11-2", "11-3"}) Plug(place);
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 3u);
  ExpectRunFields(record);
  std::map<std::string, nlohmann::json> byPlace;
  for (const nlohmann::json& line : record) {
    EXPECT_EQ(line["operator"], "Ana Lima");
    EXPECT_EQ(line["lot"], "L-17/B");
    EXPECT_TRUE(line["label"].is_null());
    byPlace[line["place"]] = line;
  }
  EXPECT_EQ(byPlace["11-1"]["slot"], "slot1");
  EXPECT_EQ(byPlace["11-2"]["slot"], "slot2");
  EXPECT_TRUE(byPlace["11-3"]["slot"].is_null());

  const std::vector<nlohmann::json> events = lines_.All();
  const auto run = std::find_if(events.begin(), events.end(),
                                [](const nlohmann::json& line) { return line["event"] == "run"; });
  ASSERT_NE(run, events.end());
  EXPECT_EQ((*run)["run"], record[0]["run"]);
  EXPECT_EQ((*run)["operator"], "Ana Lima");
  EXPECT_EQ((*run)["lot"], "L-17/B");
  for (const nlohmann::json& line : events) {
    if (line["event"] != "end") continue;
    EXPECT_EQ(line.value("slot", ""), byPlace[line["place"]]["slot"].is_null()
                                          ? ""
                                          : byPlace[line["place"]]["slot"].get<std::string>());
  }
}

// A text that would break the record, the screen or a spreadsheet's row is refused before
// anything is written, saying why.
TEST_F(StationTest, RefusesTextsThatCannotGoIntoTheRecord) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const Case cases[] = {
      {{"--operator", "Ana\x1b[2J"},
       "--operator: \"Ana\\x1B[2J\" cannot go into the record: it holds a control character"},
      {{"--operator", "Ana\xC2\x9B"}, "it holds a control character"},
      {{"--operator", "Ana\xC3("}, "it is not UTF-8 text"},
      {{"--lot", std::string(65, 'x')},
       "--lot: \"" + std::string(65, 'x') +
           "\" cannot go into the record: longer than 64 "
           "characters"},
      {{"--lot", " L-17"}, "it begins or ends with a space"},
      {{"--places", "11-1"}, "--places: \"11-1\" is not PLACE=NAME (1-1.2=slot1)"},
      {{"--places", "11-1=a,11-1=b"}, "--places: 11-1 is named twice"},
      {{"--places", "11-1=a,11-2=a"}, "--places: two places are named a"},
      {{"--places", "11-1=a,"}, "--places: \"\" is not PLACE=NAME"},
      {{"--places", "11-1=" + std::string(33, 's')}, "longer than 32 characters"},
      {{"--once"}, "--once reads the record to see which units were updated: give --record"},
  };
  auto unit = Plug("11-9");
  for (const Case& test : cases) {
    SCOPED_TRACE(test.args.front() + " " + test.args.back());
    err_.str("");
    std::vector<std::string> args = {"station", "--yes", image_};
    args.insert(args.end(), test.args.begin(), test.args.end());
    EXPECT_EQ(Run(args), kExitUsage);
    EXPECT_THAT(err_.str(), HasSubstr(test.message));
  }
  EXPECT_EQ(unit->ReportsReceived(), 0u);
}

// Labels scanned before their units arrive: each unit is bound to the next label, in the order
// they were typed, and its place is shown beside it; a label scanned twice is refused.
TEST_F(StationTest, ScannedLabelsBindTheNextUnits) {
  Type("BOX-1\nBOX-1\n\nBOX-2\n");
  Launch({"--record", record_, "--count", "2", "--scan", "--places", "12-1=slot1"});
  Plug("12-1");
  ASSERT_FALSE(WaitForEnd(1).is_null()) << err_.str();
  Plug("12-2");
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  std::map<std::string, nlohmann::json> byPlace;
  for (const nlohmann::json& line : RecordLines()) byPlace[line["place"]] = line;
  EXPECT_EQ(byPlace["12-1"]["label"], "BOX-1");
  EXPECT_EQ(byPlace["12-2"]["label"], "BOX-2");
  std::vector<std::string> notes;
  for (const nlohmann::json& line : lines_.All()) {
    if (line["event"] == "note") notes.push_back(line["text"]);
  }
  EXPECT_THAT(notes, ::testing::IsSupersetOf(
                         {"Label BOX-1 refused: it was already scanned in this run; each label "
                          "is used once",
                          "Label BOX-1: unit 1 at slot1 (12-1); scan the next unit's label",
                          "Label BOX-2: unit 2 at 12-2; scan the next unit's label"}));
}

// A unit that arrives with no label waiting is left alone, saying so, until a label is scanned;
// then it is updated under that label. A label that cannot go into the record binds nothing.
TEST_F(StationTest, AUnitWithNoLabelWaitsForOne) {
  TypingPipe scanner = OpenTypingPipe();
  ASSERT_GE(scanner.read, 0);
  io_.inFd = scanner.read;
  Launch({"--record", record_, "--count", "1", "--scan"});
  auto unit = Plug("13-1");
  const auto note = [this](const std::string& text) {
    return lines_.WaitFor([&](const nlohmann::json& line) {
      return line.value("event", "") == "note" && line.value("text", "").starts_with(text);
    });
  };
  ASSERT_FALSE(note("13-1: no label scanned; it waits for its label").is_null()) << err_.str();
  ASSERT_TRUE(scanner.Type("BAD\x1b[2J\n"));
  ASSERT_FALSE(note("Label BAD\\x1B[2J refused (it holds a control character)").is_null());
  EXPECT_EQ(unit->ReportsReceived(), 0u);
  ASSERT_TRUE(scanner.Type("SN 13/\xC3\x98\r\n"));  // a scanner that ends with CR LF
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();
  scanner.Close();

  EXPECT_EQ(unit->Model().Payload(), Payload(kPayload));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 1u);
  EXPECT_EQ(record[0]["label"], "SN 13/\xC3\x98");
}

// --once: a unit whose serial number the record holds as updated is left alone, saying when, and
// so is a label whose unit was updated; a unit that failed before is updated, and one updated in
// this run is not written again when it is plugged in anew.
TEST_F(StationTest, OnceLeavesAloneTheUnitsTheRecordHoldsAsUpdated) {
  std::ofstream(record_)
      << R"({"run":"r1","unit":1,"end":"2027-01-02T10:00:00.500Z","result":"success",)"
      << R"("outcome":"Updated successfully.","serial":"QV-1","label":"BOX-9"})" << '\n'
      << R"({"run":"r1","unit":2,"end":"2027-01-02T10:01:00.000Z","result":"failure",)"
      << R"("outcome":"Time out.","serial":"QV-2","label":"BOX-2"})" << '\n';
  Type("BOX-9\nBOX-2\nBOX-3\n");
  Launch({"--record", record_, "--count", "2", "--once", "--scan"});
  const auto plug = [this](const char16_t* serial, const std::string& place) {
    auto unit = std::make_shared<SimUpdateDevice>();
    devices_.push_back(unit);
    ids_[unit.get()] = bus_.Plug({.serial = serial, .place = place}, unit);
    return unit;
  };
  const auto skipAt = [this](const std::string& place) {
    return lines_.WaitFor([&](const nlohmann::json& line) {
      return line.value("event", "") == "skip" && line.value("place", "") == place;
    });
  };
  auto updatedBefore = plug(u"QV-1", "14-1");
  const nlohmann::json before = skipAt("14-1");
  EXPECT_EQ(before["reason"], "already updated on 2027-01-02 10:00:00 UTC");
  auto failedBefore = plug(u"QV-2", "14-2");
  ASSERT_FALSE(WaitForEnd(1).is_null()) << err_.str();
  Unplug(failedBefore);
  auto again = plug(u"QV-2", "14-2");
  EXPECT_THAT(skipAt("14-2")["reason"].get<std::string>(), HasSubstr("already updated on 20"));
  auto fresh = plug(u"QV-3", "14-3");
  ASSERT_EQ(Finish(), kExitSuccess) << err_.str();

  EXPECT_EQ(updatedBefore->ReportsReceived(), 0u);
  EXPECT_EQ(again->ReportsReceived(), 0u);
  EXPECT_EQ(failedBefore->Model().Payload(), Payload(kPayload));
  EXPECT_EQ(fresh->Model().Payload(), Payload(kPayload));
  const std::vector<nlohmann::json> record = RecordLines();
  ASSERT_EQ(record.size(), 4u);
  EXPECT_EQ(record[2]["serial"], "QV-2");
  EXPECT_EQ(record[2]["label"], "BOX-2");
  EXPECT_EQ(record[3]["serial"], "QV-3");
  EXPECT_EQ(record[3]["label"], "BOX-3");
  bool refused = false;
  for (const nlohmann::json& line : lines_.All()) {
    refused |= line.value("text", "") ==
               "Label BOX-9 refused: its unit was already updated on 2027-01-02 10:00:00 UTC";
  }
  EXPECT_TRUE(refused);
}

}  // namespace
}  // namespace brelmox::cli
