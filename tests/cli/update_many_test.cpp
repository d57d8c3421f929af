// SPDX-License-Identifier: MIT
// `brelmox update` with several devices over a simulated bus: `--all`, several `--device`,
// `--wait-for`, independent ends, the question, Ctrl-C, the traces and the JSON events.

#include <filesystem>
#include <fstream>
#include <map>

#include "cli/devices/forwarding_platform.h"
#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The JSON events of each device, by place, and the summary.
struct ManyEvents {
  std::map<std::string, std::vector<nlohmann::json>> byPlace;
  nlohmann::json summary;
};

ManyEvents SortEvents(const std::vector<nlohmann::json>& lines) {
  ManyEvents events;
  for (const nlohmann::json& line : lines) {
    if (line["event"] == "summary") events.summary = line;
    if (line.contains("place") && line["place"].is_string()) {
      events.byPlace[line["place"]].push_back(line);
    }
  }
  return events;
}

std::string EndStatus(const std::vector<nlohmann::json>& events) {
  for (const nlohmann::json& event : events) {
    if (event["event"] == "end") return event["status"];
  }
  return "(no end)";
}

// Eight flash units on one hub at the pace of a USB full-speed link, updated together. One is
// unplugged in the middle of its update and one answers a page with a wrong CRC: both end with
// "Time out.", the other six receive the image byte for byte, and nothing is left open.
TEST_F(CliTest, EightDevicesAtFullSpeedEndIndependently) {
  constexpr std::size_t kPayload = 8 * 1024 - 100;
  std::vector<std::shared_ptr<SimUpdateDevice>> units;
  for (int i = 0; i < 8; ++i) {
    auto unit = std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed);
    SimUpdateDeviceFaults faults;
    if (i == 2) faults.vanishAt = 50;    // in the third page
    if (i == 5) faults.wrongCrcAt = 38;  // the answer to the second page
    unit->SetFaults(faults);
    bus_.Plug({.place = "1-4." + std::to_string(i + 1)}, unit);
    devices_.push_back(unit);
    units.push_back(unit);
  }
  const std::string file = WriteImage("image.dfu", "KV874C", kPayload);

  EXPECT_EQ(Run({"update", "--yes", "--all", "--json", file}), kExitUpdateFailed) << err_.str();

  const ManyEvents events = SortEvents(JsonLines());
  ASSERT_EQ(events.byPlace.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    const std::string place = "1-4." + std::to_string(i + 1);
    SCOPED_TRACE(place);
    const std::vector<nlohmann::json>& mine = events.byPlace.at(place);
    for (const nlohmann::json& event : mine) EXPECT_EQ(event["path"], SimBus::PathOf(i));
    if (i == 2 || i == 5) {
      EXPECT_EQ(EndStatus(mine), "Time out.");
      EXPECT_FALSE(units[i]->Model().ImageComplete());
    } else {
      EXPECT_EQ(EndStatus(mine), "Updated successfully.");
      EXPECT_EQ(units[i]->Model().Payload(), Payload(kPayload));
      EXPECT_TRUE(units[i]->Model().ResetReceived());
      EXPECT_EQ(units[i]->Model().Errors(), std::vector<std::string>{});
    }
  }
  EXPECT_EQ(events.summary["succeeded"], 6);
  EXPECT_EQ(events.summary["exitCode"], kExitUpdateFailed);
  EXPECT_THAT(err_.str(), HasSubstr("2 of 8 devices failed: 1-4.3 (Time out.), 1-4.6 (Time out.)"));
  EXPECT_EQ(bus_.OpenHandleCount(), 0u);
  EXPECT_EQ(bus_.LiveEventCount(), 0u);
}

// The table that ends a run fits a narrow terminal: the path goes, the outcome stays.
TEST_F(CliTest, TheSummaryFitsANarrowTerminal) {
  io_.outIsTerminal = true;
  io_.columns = [] { return 40; };
  PlugDevice({.place = "1-1"});
  PlugDevice({.place = "1-2"});
  const std::string file = WriteImage("image.dfu", "KV874C", 2048);
  ASSERT_EQ(Run({"update", "--yes", "--all", file}), kExitSuccess) << err_.str();
  const std::string shown = out_.str();
  const std::size_t table = shown.find("2 of 2 devices updated\n");
  ASSERT_NE(table, std::string::npos) << shown;
  std::istringstream lines(shown.substr(table));
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 39u) << line;
    rows.push_back(line);
  }
  ASSERT_EQ(rows.size(), 4u) << shown;
  EXPECT_THAT(rows[1], Not(HasSubstr("Path")));
  EXPECT_THAT(rows[2], HasSubstr("Updated successfully."));
}

TEST_F(CliTest, AllLeavesDevicesAloneThatTheImageDoesNotFit) {
  auto first = PlugDevice({.place = "2-1"});
  auto trigger =
      PlugDevice({.manufacturer = u"Radio Co", .product = u"USE CUSTOM HID", .place = "2-2"});
  auto second = PlugDevice({.place = "2-3"});
  const std::string file = WriteImage("image.dfu", "KV874C", 3000);

  ASSERT_EQ(Run({"update", "--yes", "--all", file}), kExitSuccess) << err_.str();
  EXPECT_EQ(first->Model().Payload(), Payload(3000));
  EXPECT_EQ(second->Model().Payload(), Payload(3000));
  EXPECT_EQ(trigger->ReportsReceived(), 0u);
  const std::string out = out_.str();
  EXPECT_THAT(out, HasSubstr("Left alone: 2-2"));
  EXPECT_THAT(out, HasSubstr("does not fit it"));
  // Plain lines carry the place; the summary names each device with its outcome.
  EXPECT_THAT(out, HasSubstr("[2-1] Updated successfully."));
  EXPECT_THAT(out, HasSubstr("[2-3] Updated successfully."));
  EXPECT_THAT(out, HasSubstr("2 of 2 devices updated"));
  EXPECT_THAT(out, ::testing::ContainsRegex("2-3 +sim://hid/2 +Updated successfully\\."));

  // An image that fits none: exit code 4, nothing sent.
  const std::string other = WriteImage("other.dfu", "KV442II", 100);
  err_.str("");
  EXPECT_EQ(Run({"update", "--yes", "--all", other}), kExitNoDevice);
  EXPECT_THAT(err_.str(), HasSubstr("fits none of the 3 devices present"));
  EXPECT_EQ(trigger->ReportsReceived(), 0u);
}

TEST_F(CliTest, SeveralDeviceOptionsNameDevicesByPathOrPlace) {
  auto a = PlugDevice({.place = "3-1"});
  auto b = PlugDevice({.place = "3-2"});
  auto c = PlugDevice({.place = "3-3"});
  const std::string file = WriteImage("image.dfu", "KV874C", 500);
  ASSERT_EQ(Run({"update", "--yes", "--device", "3-1", "--device", SimBus::PathOf(2), file}),
            kExitSuccess)
      << err_.str();
  EXPECT_TRUE(a->Model().ImageComplete());
  EXPECT_EQ(b->ReportsReceived(), 0u);
  EXPECT_TRUE(c->Model().ImageComplete());

  EXPECT_EQ(Run({"update", "--yes", "--device", "3-1", "--device", "9-9", file}), kExitNoDevice);
  EXPECT_THAT(err_.str(), HasSubstr("no device at 9-9"));
}

// A system that cannot tell where a device sits (Windows under Wine): the place is unknown in
// the list and null in JSON; devices are still found, updated together and named by path.
class PlacelessBus final : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::string BusPlace(const std::string& /*path*/) override { return {}; }
};

TEST_F(CliTest, AnUnknownPlaceIsShownAsUnknownAndEverythingElseWorks) {
  auto a = PlugDevice({.place = "6-1"});
  auto b = PlugDevice({.place = "6-2"});
  PlacelessBus placeless(bus_);
  ASSERT_EQ(Run({"list"}, &placeless), kExitSuccess);
  EXPECT_THAT(out_.str(), HasSubstr(SimBus::PathOf(0) + "  at an unknown place\n"));
  out_.str("");
  ASSERT_EQ(Run({"list", "--json"}, &placeless), kExitSuccess);
  for (const nlohmann::json& line : JsonLines()) EXPECT_TRUE(line["place"].is_null()) << line;

  const std::string file = WriteImage("image.dfu", "KV874C", 500);
  ASSERT_EQ(Run({"update", "--yes", "--all", file}, &placeless), kExitSuccess) << err_.str();
  EXPECT_TRUE(a->Model().ImageComplete());
  EXPECT_TRUE(b->Model().ImageComplete());
  // A place names nothing where none is known; the path still names the device.
  EXPECT_EQ(Run({"update", "--yes", "--device", "6-1", file}, &placeless), kExitNoDevice);
  ASSERT_EQ(Run({"update", "--yes", "--device", SimBus::PathOf(1), file}, &placeless), kExitSuccess)
      << err_.str();
}

// Shows one more of the bus's devices at each search: a hub filled one by one.
class FillingHub final : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::vector<std::string> EnumeratePresentInterfaces() override {
    std::vector<std::string> paths = ForwardingPlatform::EnumeratePresentInterfaces();
    if (paths.size() > shown_) paths.resize(shown_++);
    return paths;
  }

 private:
  std::size_t shown_ = 0;
};

TEST_F(CliTest, WaitForStartsTogetherOnceEnoughDevicesArePresent) {
  auto a = PlugDevice();
  auto b = PlugDevice();
  auto c = PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 500);
  FillingHub hub(bus_);
  ASSERT_EQ(Run({"update", "--yes", "--wait-for", "2", file}, &hub), kExitSuccess) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("Waiting for 2 devices"));
  EXPECT_TRUE(a->Model().ImageComplete());
  EXPECT_TRUE(b->Model().ImageComplete());

  SimBus empty;
  EXPECT_EQ(Run({"update", "--yes", "--wait-for", "2", "--wait=0.2", file}, &empty), kExitNoDevice);
  EXPECT_EQ(Run({"update", "--yes", "--wait-for", "0", file}, &empty), kExitUsage);
}

TEST_F(CliTest, TheQuestionListsTheDevices) {
  auto a = PlugDevice({.place = "4-1"});
  auto b = PlugDevice({.place = "4-2"});
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  io_.inIsTerminal = true;
  Type("n\n");
  EXPECT_EQ(Run({"update", "--all", file}), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr("Write " + file +
                                    " (KV874C) to 2 devices?\n"
                                    "  4-1  \"KV874C DFU\"  sim://hid/0\n"
                                    "  4-2  \"KV874C DFU\"  sim://hid/1\n[y/N]"));
  EXPECT_EQ(a->ReportsReceived() + b->ReportsReceived(), 0u);
}

TEST_F(CliTest, TraceWritesOneFilePerDevice) {
  PlugDevice({.place = "5-1"});
  PlugDevice({.place = "5-2"});
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  const std::string trace = (dir_ / "trace.jsonl").string();
  ASSERT_EQ(Run({"update", "--yes", "--all", "--trace", trace, file}), kExitSuccess) << err_.str();
  for (const char* place : {"5-1", "5-2"}) {
    const std::filesystem::path path = dir_ / ("trace-" + std::string(place) + ".jsonl");
    EXPECT_THAT(out_.str(), HasSubstr("Tracing " + std::string(place) + " into " + path.string()));
    std::ifstream in(path);
    std::string first;
    ASSERT_TRUE(std::getline(in, first)) << path;
    EXPECT_THAT(first, HasSubstr("header mode W"));
  }
  EXPECT_FALSE(std::filesystem::exists(trace));
}

TEST_F(CliTest, CtrlCStopsEveryDeviceAndClosesEveryLink) {
  // Every device keeps its answers back, so no update can end before the tool sees Ctrl-C.
  SimUpdateDeviceFaults hold;
  hold.holdAnswers = true;
  for (int i = 0; i < 3; ++i) {
    auto unit = std::make_shared<SimUpdateDevice>();
    unit->SetFaults(hold);
    devices_.push_back(unit);
    bus_.Plug({}, std::make_shared<InterruptingDevice>(unit, interrupt_));
  }
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  EXPECT_EQ(Run({"update", "--yes", "--all", "--json", file}), kExitInterrupted);
  EXPECT_THAT(err_.str(), HasSubstr("update stopped; the links are closed"));
  const ManyEvents events = SortEvents(JsonLines());
  for (const auto& [place, mine] : events.byPlace) EXPECT_EQ(EndStatus(mine), "interrupted");
  EXPECT_EQ(events.summary["exitCode"], kExitInterrupted);
  EXPECT_EQ(bus_.OpenHandleCount(), 0u);
}

}  // namespace
}  // namespace brelmox::cli
