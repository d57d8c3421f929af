// SPDX-License-Identifier: MIT
// The real program, run as a user runs it: its exit codes and what it prints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/cli/program_runner.h"

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

ProgramOutcome RunBrelmox(const std::vector<std::string>& arguments) {
  return RunProgram(BRELMOX_PROGRAM, arguments);
}

TEST(Program, PacksAnImageAndUpdatesTheSimulatedDevice) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "brelmox-program";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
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

TEST(Program, HelpListsTheExitCodes) {
  const ProgramOutcome help = RunBrelmox({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.output, HasSubstr("130  interrupted"));
  EXPECT_EQ(RunBrelmox({"frobnicate"}).exitCode, 2);
}

}  // namespace
