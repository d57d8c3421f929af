// SPDX-License-Identifier: MIT
// The real program, run as a user runs it: its exit codes and what it prints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "image/file_name.h"
#include "tests/cli/program_runner.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

ProgramOutcome RunBrelmox(const std::vector<std::string>& arguments) {
  return RunProgram(BRELMOX_PROGRAM, arguments);
}

// An empty folder of the test's own under the temporary folder; the process id keeps two runs
// of the same test apart.
std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path dir =
      std::filesystem::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Program, PacksAnImageAndUpdatesTheSimulatedDevice) {
  const std::filesystem::path dir = FreshFolder("brelmox-program");
  const std::string payload = (dir / "payload.bin").string();
  std::ofstream(payload, std::ios::binary) << std::string(4096 + 100, 'x');
  const std::string image = (dir / "image.dfu").string();

  const ProgramOutcome pack =
      RunBrelmox({"pack", "--model", "KV874C", "--version", "V1", payload, image});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;

  const ProgramOutcome update = RunBrelmox({"update", "--simulate", "--yes", image});
  EXPECT_EQ(update.exitCode, 0) << update.output;
  EXPECT_THAT(update.output, HasSubstr("Device QARVELT KV874C DFU (KV874C flash unit)"));
  EXPECT_THAT(update.output, EndsWith("Updated successfully.\n"));

  // Without a terminal and without --yes the program will not write.
  const ProgramOutcome unasked = RunBrelmox({"update", "--simulate", image});
  EXPECT_EQ(unasked.exitCode, 2) << unasked.output;

  const ProgramOutcome refused = RunBrelmox({"info", (dir / "missing.dfu").string()});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.output, HasSubstr("missing.dfu: no such file"));
  std::filesystem::remove_all(dir);
}

// Identical devices told apart by their place on the bus, by the program itself on each system
// (on Windows too, where the simulated bus gives the places).
TEST(Program, NamesIdenticalSimulatedDevicesByPlaceOrTakesThemAll) {
  const std::filesystem::path dir = FreshFolder("brelmox-program-places");
  const std::string payload = (dir / "payload.bin").string();
  std::ofstream(payload, std::ios::binary) << std::string(1000, 'x');
  const std::string image = (dir / "image.dfu").string();
  ASSERT_EQ(RunBrelmox({"pack", "--model", "KV874C", "--version", "V1", payload, image}).exitCode,
            0);
  const std::string rig = "--simulate=KV874C,KV874C";

  const ProgramOutcome list = RunBrelmox({"list", rig});
  ASSERT_EQ(list.exitCode, 0) << list.output;
  EXPECT_THAT(list.output, HasSubstr("  at 1-1.1\n"));
  EXPECT_THAT(list.output, HasSubstr("  at 1-1.2\n"));

  const ProgramOutcome one = RunBrelmox({"update", rig, "--yes", "--device", "1-1.2", image});
  EXPECT_EQ(one.exitCode, 0) << one.output;
  EXPECT_THAT(one.output, EndsWith("Updated successfully.\n"));
  const ProgramOutcome nowhere = RunBrelmox({"update", rig, "--yes", "--device", "9-9", image});
  EXPECT_EQ(nowhere.exitCode, 4) << nowhere.output;
  EXPECT_THAT(nowhere.output, HasSubstr("no device at 9-9"));

  const ProgramOutcome all = RunBrelmox({"update", rig, "--yes", "--all", image});
  EXPECT_EQ(all.exitCode, 0) << all.output;
  EXPECT_THAT(all.output, HasSubstr("[1-1.1] Updated successfully."));
  EXPECT_THAT(all.output, HasSubstr("[1-1.2] Updated successfully."));
  std::filesystem::remove_all(dir);
}

// File names in any script open, and what the program prints of them is the name (on Windows
// through the UTF-8 code page of its manifest, whatever the system's own).
TEST(Program, TakesAndPrintsFileNamesInAnyScript) {
  const std::filesystem::path dir = FreshFolder("brelmox-program-names");
  for (const std::string name : {"Δοκιμή-固件", "Δοκιμή", "固件", "🔦-flash"}) {
    SCOPED_TRACE(name);
    const std::string payload = (dir / brelmox::PathOfFileName(name + ".bin")).string();
    std::ofstream(brelmox::PathOfFileName(payload), std::ios::binary) << std::string(2000, 'x');
    const std::string image = (dir / brelmox::PathOfFileName(name + ".dfu")).string();
    const ProgramOutcome pack =
        RunBrelmox({"pack", "--model", "KV874C", "--version", "V1", payload, image});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;

    const ProgramOutcome info = RunBrelmox({"info", image});
    EXPECT_EQ(info.exitCode, 0) << info.output;
    EXPECT_THAT(info.output, StartsWith(image + "\n"));
    const ProgramOutcome update = RunBrelmox({"update", "--simulate", "--yes", image});
    EXPECT_EQ(update.exitCode, 0) << update.output;
    EXPECT_THAT(update.output, StartsWith("Image " + image + " for KV874C\n"));
    EXPECT_THAT(update.output, EndsWith("Updated successfully.\n"));
    const ProgramOutcome missing = RunBrelmox({"info", image + ".old"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_THAT(missing.output, HasSubstr(image + ".old: no such file"));
  }
  std::filesystem::remove_all(dir);
}

// A station run over a simulated bus whose second unit arrives later and whose third stalls:
// each unit updated once as it appears, one record line each, the failure among them.
TEST(Program, StationUpdatesUnitsAsTheyArriveAndRecordsThem) {
  const std::filesystem::path dir = FreshFolder("brelmox-program-station");
  const std::string payload = (dir / "payload.bin").string();
  std::ofstream(payload, std::ios::binary) << std::string(3 * 1024, 'x');
  const std::string image = (dir / "image.dfu").string();
  ASSERT_EQ(RunBrelmox({"pack", "--model", "KV874C", "--version", "V1", payload, image}).exitCode,
            0);
  const std::string record = (dir / "record.jsonl").string();

  const ProgramOutcome station =
      RunBrelmox({"station", "--simulate=KV874C,KV874C@0.5,KV874C:stall@0.2", "--yes", "--count",
                  "3", "--record", record, image});
  EXPECT_EQ(station.exitCode, 5) << station.output;
  EXPECT_THAT(station.output, HasSubstr("2 of 3 devices updated"));
  EXPECT_THAT(station.output, HasSubstr("1 of 3 devices failed: 1-1.2 (Time out.)"));
  std::vector<std::string> lines;
  {
    std::ifstream in(record);  // closed before the folder goes: Windows keeps an open file
    for (std::string line; std::getline(in, line);) lines.push_back(line);
  }
  ASSERT_EQ(lines.size(), 3u) << station.output;
  for (const std::string& line : lines) {
    EXPECT_THAT(line, HasSubstr("\"sha256\":\""));
    EXPECT_THAT(line, HasSubstr(line.find("\"place\":\"1-1.2\"") != std::string::npos
                                    ? "\"outcome\":\"Time out.\""
                                    : "\"outcome\":\"Updated successfully.\""));
  }
  std::filesystem::remove_all(dir);
}

TEST(Program, HelpListsTheExitCodes) {
  const ProgramOutcome help = RunBrelmox({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.output, HasSubstr("130  interrupted"));
  EXPECT_EQ(RunBrelmox({"frobnicate"}).exitCode, 2);
}

}  // namespace
