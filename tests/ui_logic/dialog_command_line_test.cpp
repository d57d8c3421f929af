// SPDX-License-Identifier: MIT
// The dialog programs' command line: one reading for the Qt and the Windows dialog.

#include "platform_choice/dialog_command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform_choice/simulated_model.h"

namespace brelmox {
namespace {

using Action = DialogCommandLine::Action;

// Two options of a toolkit's, one with a value and one without.
constexpr ToolkitOption kToolkit[] = {{"-style", true}, {"-reverse", false}};

// Reads the words that follow the program's name, which is not among them, so an empty list stands
// for a plain start. With the default toolkit no toolkit option is known, and "-style" is refused
// like any other unknown dashed word.
DialogCommandLine Read(std::vector<std::string> words,
                       std::span<const ToolkitOption> toolkit = {}) {
  std::vector<char*> arguments;
  // The loop takes each word by reference because the pointers must lead into the strings of
  // `words`, which outlive the call; a copy would die at the end of its turn and leave its pointer
  // dangling.
  for (std::string& word : words) arguments.push_back(word.data());
  return ReadDialogCommandLine(arguments, toolkit);
}

TEST(DialogCommandLine, ReadsEachForm) {
  struct Case {
    std::vector<std::string> words;
    Action action;
    // Compared only in rows that expect kRun; empty there means that no simulated model was asked
    // for.
    std::optional<std::string> model;
    // The default lets rows without a FILE leave this member out.
    std::optional<std::string> file = std::nullopt;
  };
  const std::optional<std::string> none;
  // A model is taken only after "=": in {"--simulate", "KV874C"} the second word is the FILE,
  // although it is also a model's name, and the model stays the default one.
  const Case cases[] = {
      {{}, Action::kRun, none},
      {{"--simulate"}, Action::kRun, std::string(kDefaultSimulatedModel)},
      {{"--simulate=trigger"}, Action::kRun, "trigger"},
      {{"--simulate="}, Action::kRefused, none},
      {{"--simulate=flash"}, Action::kRefused, none},
      // MODEL:FAULT as the command-line tool takes it, for one device only.
      {{"--simulate=KV874C:stall"}, Action::kRun, "KV874C:stall"},
      {{"--simulate=trigger:UNPLUG"}, Action::kRun, "trigger:UNPLUG"},
      {{"--simulate=KV874C:melt"}, Action::kRefused, none},
      {{"--simulate=KV874C:"}, Action::kRefused, none},
      {{"--simulate=flash:stall"}, Action::kRefused, none},
      {{"--simulate=KV874C,trigger"}, Action::kRefused, none},
      {{"--help"}, Action::kHelp, none},
      {{"-h"}, Action::kHelp, none},
      {{"--version"}, Action::kVersion, none},
      // Help and version answer whatever else is there.
      {{"--bogus", "--help"}, Action::kHelp, none},
      {{"--version", "-h"}, Action::kHelp, none},
      {{"--simulate", "--version"}, Action::kVersion, none},
      {{"a.dfu", "b.dfu", "--version"}, Action::kVersion, none},
      {{"--bogus"}, Action::kRefused, none},
      {{"--simulatex"}, Action::kRefused, none},
      {{"-simulate"}, Action::kRefused, none},
      // One FILE, before or after the options; "--" makes a dashed word a FILE.
      {{"kv874c.dfu"}, Action::kRun, none, "kv874c.dfu"},
      {{"/tmp/my image.dfu", "--simulate"},
       Action::kRun,
       std::string(kDefaultSimulatedModel),
       "/tmp/my image.dfu"},
      {{"--simulate", "KV874C"}, Action::kRun, std::string(kDefaultSimulatedModel), "KV874C"},
      {{"--", "-odd.dfu"}, Action::kRun, none, "-odd.dfu"},
      {{"--", "--help"}, Action::kRun, none, "--help"},
      {{"a.dfu", "b.dfu"}, Action::kRefused, none},
      {{"a.dfu", "--", "b.dfu"}, Action::kRefused, none},
      // A toolkit's option is the toolkit's only where the front end names it.
      {{"-style", "fusion"}, Action::kRefused, none},
  };
  for (const Case& c : cases) {
    // All rows share the same checks, so a failure has to print the words to show which row it
    // came from.
    SCOPED_TRACE(testing::PrintToString(c.words));
    const DialogCommandLine read = Read(c.words);
    EXPECT_EQ(read.action, c.action);
    // For help, version and a refusal only the action counts. The row {"--simulate", "--version"}
    // lists no model although the option is there, and that is not checked.
    if (c.action != Action::kRun) continue;
    EXPECT_EQ(read.simulateModel, c.model);
    EXPECT_EQ(read.imagePath, c.file);
  }
}

// The toolkit's options are passed over with their values, so the value is no FILE; what the
// toolkit does not know stays refused.
TEST(DialogCommandLine, PassesOverTheToolkitsOptions) {
  struct Case {
    std::vector<std::string> words;
    Action action;
    std::optional<std::string> file;
  };
  // "-style" takes the next word as its value, so "fusion" is skipped and "a.dfu" is the one FILE;
  // counted as a FILE, "fusion" would make two and a refusal. With "-style=fusion" the value is in
  // the same word, and the next word is free to be the FILE.
  const Case cases[] = {
      {{"-style", "fusion", "a.dfu"}, Action::kRun, "a.dfu"},
      {{"--style", "fusion"}, Action::kRun, std::nullopt},
      {{"-style=fusion", "a.dfu"}, Action::kRun, "a.dfu"},
      {{"a.dfu", "-reverse"}, Action::kRun, "a.dfu"},
      {{"-style"}, Action::kRun, std::nullopt},  // the toolkit says what it misses
      {{"-reverse", "a.dfu", "--simulate"}, Action::kRun, "a.dfu"},
      {{"-reverse=yes"}, Action::kRefused, std::nullopt},
      {{"-styles", "fusion"}, Action::kRefused, std::nullopt},
      {{"-style", "fusion", "a.dfu", "b.dfu"}, Action::kRefused, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    const DialogCommandLine read = Read(c.words, kToolkit);
    EXPECT_EQ(read.action, c.action);
    // Checked for refused rows too: after {"-style", "fusion", "a.dfu", "b.dfu"} the path must be
    // empty, although one FILE came before the surplus one.
    EXPECT_EQ(read.imagePath, c.file);
  }
}

TEST(DialogCommandLine, RefusalNamesTheWordAndExitsWithTwo) {
  // The first word is valid, so the message must pick out the second. This result is used again
  // below for the exit code.
  const DialogCommandLine read = Read({"--simulate", "--colour"});
  EXPECT_EQ(read.refusal, "brelmox-updater: unknown option \"--colour\"; try --help");
  // The choices come from the function that lists them, so a new model does not break this check.
  EXPECT_EQ(Read({"--simulate=flash"}).refusal,
            "brelmox-updater: --simulate: unknown model \"flash\"; choose one of " +
                SimulatedModelChoices());
  // "stall" is a known fault, so only the model is wrong, and the message quotes "flash" without
  // the part after the colon.
  EXPECT_EQ(Read({"--simulate=flash:stall"}).refusal,
            "brelmox-updater: --simulate: unknown model \"flash\"; choose one of " +
                SimulatedModelChoices());
  EXPECT_EQ(Read({"--simulate=KV874C:melt"}).refusal,
            "brelmox-updater: --simulate: unknown fault \"melt\"; choose one of " +
                SimulatedFaultChoices());
  // Both names are known models; the comma alone causes the refusal, and the whole value is
  // quoted.
  EXPECT_EQ(Read({"--simulate=KV874C,trigger"}).refusal,
            "brelmox-updater: --simulate: one device only, not \"KV874C,trigger\"");
  // A window's device is there from the start: a time is refused as such, not as a model.
  EXPECT_EQ(Read({"--simulate=KV874C@1"}).refusal,
            "brelmox-updater: --simulate: the device is there from the start, without @SECONDS: "
            "not \"KV874C@1\"");
  // "soon" is no number, yet the message is the same as for "@1".
  EXPECT_EQ(Read({"--simulate=KV874C@soon"}).refusal,
            "brelmox-updater: --simulate: the device is there from the start, without @SECONDS: "
            "not \"KV874C@soon\"");
  // Of three files the message names the first two only.
  EXPECT_EQ(Read({"a.dfu", "b.dfu", "c.dfu"}).refusal,
            "brelmox-updater: one firmware file at most, not \"a.dfu\" and \"b.dfu\"; try --help");
  // The capture has to start before the call that prints, and reading it back ends it.
  testing::internal::CaptureStderr();
  EXPECT_EQ(AnswerWithoutWindow(read, "1.2.3"), std::optional<int>(2));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), read.refusal + "\n");
}

TEST(DialogCommandLine, HelpNamesTheDefaultModelAndTheChoices) {
  const std::string help = DialogHelpText();
  EXPECT_TRUE(help.starts_with("Brelmox Updater: "));
  EXPECT_NE(help.find("Usage: brelmox-updater [OPTIONS] [FILE]\n"), std::string::npos);
  EXPECT_NE(help.find("FILE is a firmware image"), std::string::npos);
  EXPECT_NE(help.find("a " + std::string(kDefaultSimulatedModel) + " flash unit unless MODEL"),
            std::string::npos);
  // The two lists are closed differently: text may follow the models on their line, while the
  // faults must end theirs.
  EXPECT_NE(help.find('(' + SimulatedModelChoices() + ')'), std::string::npos);
  EXPECT_NE(help.find('(' + SimulatedFaultChoices() + ")\n"), std::string::npos);
  EXPECT_TRUE(help.ends_with("Display program version information and exit\n"));
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerWithoutWindow(Read({"-h"}), "1.2.3"), std::optional<int>(0));
  // The help text brings its own last newline and is printed unchanged, whereas the version below
  // gets one added.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), help);
  testing::internal::CaptureStdout();
  EXPECT_EQ(AnswerWithoutWindow(Read({"--version"}), "1.2.3"), std::optional<int>(0));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1.2.3\n");
  // An empty result differs from exit code 0: nothing was answered here, so the program is to go
  // on and open its window.
  EXPECT_EQ(AnswerWithoutWindow(Read({}), "1.2.3"), std::nullopt);
}

}  // namespace
}  // namespace brelmox
