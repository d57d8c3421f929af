// SPDX-License-Identifier: MIT
// When the files the tool writes come to be: a trace only once a device answers, so a run that
// never started leaves none behind; a record appended to run after run, and never to a file that
// is not one.

#include <filesystem>
#include <fstream>
#include <set>

#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;

class OutputFilesTest : public CliTest {
 protected:
  std::set<std::string> Names() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  std::vector<std::string> Lines(const std::string& file) const {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(OutputFilesTest, ARunThatNeverStartsLeavesNoTrace) {
  const std::string fitting = WriteImage("fits.dfu", "KV874C", 2048);
  std::vector<std::uint8_t> damaged = Payload(300);
  const std::string refused = WriteFile("damaged.dfu", damaged);
  const std::string trace = (dir_ / "trace.jsonl").string();
  struct Case {
    std::string name;
    std::string image;
    bool plugged;
    int code;
  };
  const std::vector<Case> cases = {
      {"missing image", (dir_ / "missing.dfu").string(), true, kExitImageRefused},
      {"refused image", refused, true, kExitImageRefused},
      {"no device", fitting, false, kExitNoDevice},
  };
  for (const Case& c : cases) {
    for (const bool all : {false, true}) {
      SCOPED_TRACE(c.name + (all ? " with --all" : ""));
      SimBus bus;
      if (c.plugged) {
        auto device = std::make_shared<SimUpdateDevice>();
        devices_.push_back(device);
        bus.Plug({}, device);
      }
      const std::set<std::string> before = Names();
      std::vector<std::string> args = {"update", "--yes", "--trace", trace, c.image};
      if (all) args.insert(args.begin() + 1, "--all");
      EXPECT_EQ(Run(args, &bus), c.code) << err_.str();
      EXPECT_EQ(Names(), before);
    }
  }
}

TEST_F(OutputFilesTest, ARecordIsAppendedToRunAfterRunAndOtherFilesAreKept) {
  const std::string image = WriteImage("image.dfu", "KV874C", 2048);
  const std::string record = (dir_ / "record.jsonl").string();
  for (int run = 0; run < 2; ++run) {
    SimBus bus;
    auto unit = std::make_shared<SimUpdateDevice>();
    devices_.push_back(unit);
    bus.Plug({}, unit);
    ASSERT_EQ(Run({"station", "--yes", "--count", "1", "--record", record, image}, &bus),
              kExitSuccess)
        << err_.str();
  }
  const std::vector<std::string> lines = Lines(record);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(nlohmann::json::parse(lines[0])["run"], nlohmann::json::parse(lines[1])["run"]);

  // A line of other text makes it no longer a record: it is not appended to.
  std::ofstream(record, std::ios::app) << "notes of the day\n";
  SimBus bus;
  auto unit = std::make_shared<SimUpdateDevice>();
  devices_.push_back(unit);
  bus.Plug({}, unit);
  err_.str("");
  EXPECT_EQ(Run({"station", "--yes", "--count", "1", "--record", record, image}, &bus),
            kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr(record + ": already exists and is not the record"));
  EXPECT_EQ(Lines(record).size(), 3u);
  EXPECT_EQ(unit->ReportsReceived(), 0u);
}

}  // namespace
}  // namespace brelmox::cli
