// The real program, run as a user runs it: its exit codes and what it prints.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using ::testing::EndsWith;
using ::testing::HasSubstr;

struct Outcome {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

Outcome RunProgram(const std::string& arguments) {
  const std::string command =
      std::string("'") + BRELMOX_PROGRAM + "' " + arguments + " </dev/null 2>&1";
  Outcome outcome;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return outcome;
  char buffer[4096];
  for (std::size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    outcome.output.append(buffer, got);
  }
  const int status = pclose(pipe);
  outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

TEST(Program, PacksAnImageAndUpdatesTheSimulatedDevice) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "brelmox-program";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string payload = (dir / "payload.bin").string();
  std::ofstream(payload, std::ios::binary) << std::string(4096 + 100, 'x');
  const std::string image = (dir / "image.dfu").string();

  const Outcome pack =
      RunProgram("pack --model KV874C --version V1 '" + payload + "' '" + image + "'");
  ASSERT_EQ(pack.exitCode, 0) << pack.output;

  const Outcome update = RunProgram("update --simulate --yes '" + image + "'");
  EXPECT_EQ(update.exitCode, 0) << update.output;
  EXPECT_THAT(update.output, HasSubstr("Device QARVELT KV874C DFU (KV874C flash unit)"));
  EXPECT_THAT(update.output, EndsWith("Updated successfully.\n"));

  // Without a terminal and without --yes the program will not write.
  const Outcome unasked = RunProgram("update --simulate '" + image + "'");
  EXPECT_EQ(unasked.exitCode, 2) << unasked.output;

  const Outcome refused = RunProgram("info '" + (dir / "missing.dfu").string() + "'");
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_THAT(refused.output, HasSubstr("missing.dfu: no such file"));
  std::filesystem::remove_all(dir);
}

TEST(Program, HelpListsTheExitCodes) {
  const Outcome help = RunProgram("--help");
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_THAT(help.output, HasSubstr("130  interrupted"));
  EXPECT_EQ(RunProgram("frobnicate").exitCode, 2);
}

}  // namespace
