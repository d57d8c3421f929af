// SPDX-License-Identifier: MIT
// The dialog programs' command line: one reading for the Qt and the Windows dialog.

#include "platform_choice/dialog_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform_choice/simulated_model.h"

namespace brelmox {
namespace {

using Action = DialogCommandLine::Action;

DialogCommandLine Read(std::vector<std::string> words) {
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  return ReadDialogCommandLine(arguments);
}

TEST(DialogCommandLine, ReadsEachForm) {
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::optional<std::string> model;
  };
  const Case cases[] = {
      {{}, Action::kRun, std::nullopt},
      {{"--simulate"}, Action::kRun, std::string(kDefaultSimulatedModel)},
      {{"--simulate=trigger"}, Action::kRun, "trigger"},
      {{"--simulate="}, Action::kRun, ""},  // names nothing: the platform choice refuses it
      {{"--help"}, Action::kHelp, std::nullopt},
      {{"-h"}, Action::kHelp, std::nullopt},
      {{"--version"}, Action::kVersion, std::nullopt},
      // Help and version answer whatever else is there.
      {{"--bogus", "--help"}, Action::kHelp, std::nullopt},
      {{"--version", "-h"}, Action::kHelp, std::nullopt},
      {{"--simulate", "--version"}, Action::kVersion, std::nullopt},
      {{"--bogus"}, Action::kRefused, std::nullopt},
      {{"--simulate", "KV874C"}, Action::kRefused, std::string(kDefaultSimulatedModel)},
      {{"--simulatex"}, Action::kRefused, std::nullopt},
      {{"-simulate"}, Action::kRefused, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const DialogCommandLine read = Read(c.words);
    EXPECT_EQ(read.action, c.action);
    EXPECT_EQ(read.simulateModel, c.model);
  }
}

TEST(DialogCommandLine, RefusalNamesTheWordAndExitsWithTwo) {
  const DialogCommandLine read = Read({"--simulate", "--colour"});
  EXPECT_EQ(read.refusal, "brelmox-updater: unknown option \"--colour\"; try --help");
  testing::internal::CaptureStderr();
  EXPECT_EQ(AnswerWithoutWindow(read, "1.2.3"), std::optional<int>(2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), read.refusal + "\n");
}

TEST(DialogCommandLine, HelpNamesTheDefaultModelAndTheChoices) {
  const std::string help = DialogHelpText();
  EXPECT_TRUE(help.starts_with("Brelmox Updater: "));
  EXPECT_NE(help.find("Usage: brelmox-updater [OPTIONS]\n"), std::string::npos);
  EXPECT_NE(help.find("a " + std::string(kDefaultSimulatedModel) + " flash unit unless MODEL"),
            std::string::npos);
  EXPECT_NE(help.find('(' + SimulatedModelChoices() + ")\n"), std::string::npos);
  EXPECT_TRUE(help.ends_with("Display program version information and exit\n"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerWithoutWindow(Read({"-h"}), "1.2.3"), std::optional<int>(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), help);
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerWithoutWindow(Read({"--version"}), "1.2.3"), std::optional<int>(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.2.3\n");
  EXPECT_EQ(AnswerWithoutWindow(Read({}), "1.2.3"), std::nullopt);
}

}  // namespace
}  // namespace brelmox
