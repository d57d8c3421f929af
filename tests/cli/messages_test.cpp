// SPDX-License-Identifier: MIT
// What the tool says when it is used wrongly: each refusal in its own words, naming the one bad
// item and why, with the exit code and the JSON line's code; --help in the same words; and an
// image that holds no firmware, which no command updates.

#include <filesystem>
#include <set>

#include "cli/run/device_update.h"
#include "cli/text/exit_codes.h"
#include "cli/text/json_codes.h"
#include "platform_choice/simulated_model.h"
#include "session/status_texts.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// Runs the tool in-process through the fixture's Run and compares its exit code, standard error
// and JSON lines with the expected texts. Run adds to the fixture's out_ and err_, so a test
// empties a stream before a run whose exact text it reads. Where a run needs a device, PlugDevice
// puts simulated ones on the fixture's bus first; without that the bus is empty. Later tests look
// at the help text, an image without pages and the codes that status, end, summary and error lines
// carry.
const std::string kModels = SimulatedModelChoices();

TEST_F(CliTest, EachRefusalNamesTheBadItemAndWhy) {
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string says;  // the whole of standard error
    std::string code;  // of the error's JSON line
  };
  // A well-formed image, so the refusals below come from the arguments. No device is plugged in
  // this test: the case of update without --yes must therefore report the missing terminal, not a
  // missing device.
  const std::string image = WriteImage("a.dfu", "KV874C", 64);
  // Devices in a --simulate list are counted from 1, and a trailing comma opens one more:
  // "KV874C," is refused at device 2, whose text is "". An option ending in '=' has a bad value,
  // while --trace as the last word lacks its argument, so the two carry different codes.
  const std::vector<Case> cases = {
      {{"list", "--simulate=KV874C:boom"},
       kExitUsage,
       "brelmox: --simulate: unknown fault \"boom\"; choose one of stall, unplug, bad-crc\n",
       "bad-value"},
      {{"list", "--simulate=KV874C@-1"},
       kExitUsage,
       "brelmox: --simulate: the time \"-1\" is not a number of seconds from 0 to 1000000, to "
       "the millisecond at most\n",
       "bad-value"},
      {{"list", "--simulate=KV874C@1e9"},
       kExitUsage,
       "brelmox: --simulate: the time \"1e9\" is not a number of seconds from 0 to 1000000, to "
       "the millisecond at most\n",
       "bad-value"},
      {{"list", "--simulate=KV999"},
       kExitUsage,
       "brelmox: --simulate: unknown model \"KV999\"; choose one of " + kModels + "\n",
       "bad-value"},
      // With several devices, the bad one is named, not the whole list.
      {{"list", "--simulate=KV874C,KV874C:stall,KV9@2"},
       kExitUsage,
       "brelmox: --simulate: device 3, \"KV9@2\": unknown model \"KV9\"; choose one of " + kModels +
           "\n",
       "bad-value"},
      {{"list", "--simulate=KV874C,"},
       kExitUsage,
       "brelmox: --simulate: device 2, \"\": no model named; choose one of " + kModels + "\n",
       "bad-value"},
      {{"list", "--simulate="},
       kExitUsage,
       "brelmox: --simulate: \"--simulate=\" gives no value after the '='; give --simulate alone "
       "for a KV874C flash unit\n",
       "bad-value"},
      {{"update", "--wait=", image},
       kExitUsage,
       "brelmox: --wait: \"--wait=\" gives no value after the '='; give --wait alone for no "
       "limit\n",
       "bad-value"},
      {{"update", "--trace=", image},
       kExitUsage,
       "brelmox: --trace: \"--trace=\" gives no value after the '='\n",
       "bad-value"},
      {{"station", "--count", "abc", image},
       kExitUsage,
       "brelmox: --count: \"abc\" is not a whole number from 1 to 1000000\n",
       "bad-value"},
      {{"update", "--wait-for", "0", image},
       kExitUsage,
       "brelmox: --wait-for: \"0\" is not a whole number from 1 to 1000\n",
       "bad-value"},
      {{"update", "--wait=soon", image},
       kExitUsage,
       "brelmox: --wait: \"soon\" is not a number of seconds from 0 to 1000000\n",
       "bad-value"},
      {{"pack", "--model", "M", "--version", "V", "--format", "0.4", image, "b.dfu"},
       kExitUsage,
       "brelmox: --format: \"0.4\" is none of 0.2, 0.3 or wide\n",
       "bad-value"},
      {{"station", "--count", "1", "--count", "2", image},
       kExitUsage,
       "brelmox: --count is given twice with different values: \"1\" and \"2\"; give it once\n",
       "repeated-option"},
      {{"list", "--simulate=KV874C", "--simulate=trigger"},
       kExitUsage,
       "brelmox: --simulate is given twice with different values: \"KV874C\" and \"trigger\"; "
       "give it once\n",
       "repeated-option"},
      {{"update", "--wait", "--wait=5", image},
       kExitUsage,
       "brelmox: --wait is given twice with different values: none and \"5\"; give it once\n",
       "repeated-option"},
      {{"update", "--all", "--device", "1-1.1", image},
       kExitUsage,
       "brelmox: --all takes every device that the image fits, and --device names which to "
       "take; give one of them\n",
       "conflicting-options"},
      {{"update", "--all", "--wait-for", "2", image},
       kExitUsage,
       "brelmox: --all takes every device that the image fits, and --wait-for names which to "
       "take; give one of them\n",
       "conflicting-options"},
      {{"update", "--trace"},
       kExitUsage,
       "brelmox: --trace needs a value, FILE (see brelmox update --help)\n",
       "missing-argument"},
      {{"update"},
       kExitUsage,
       "brelmox: update: FILE is required (see brelmox update --help)\n",
       "missing-argument"},
      {{"update", image, "b.dfu"},
       kExitUsage,
       "brelmox: update: one argument too many, \"b.dfu\" (see brelmox update --help)\n",
       "unexpected-argument"},
      {{"station", "--colour", image},
       kExitUsage,
       "brelmox: station: unknown option \"--colour\" (see brelmox station --help)\n",
       "unexpected-argument"},
      {{"frobnicate"},
       kExitUsage,
       "brelmox: unknown command \"frobnicate\"; first choose one of list, info, pack, doctor, "
       "update, station, record, catalog (see brelmox --help)\n",
       "unexpected-argument"},
      {{"update", image},
       kExitUsage,
       "brelmox: no terminal to ask for confirmation; add --yes to write " + image +
           " without asking\n",
       "no-terminal"},
      {{"info", (dir_ / "missing.dfu").string()},
       kExitImageRefused,
       "brelmox: " + (dir_ / "missing.dfu").string() + ": no such file\n",
       "no-such-file"},
      {{"info", dir_.string()},
       kExitImageRefused,
       "brelmox: " + dir_.string() + ": not a file\n",
       "not-a-file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // The second pass shows that --json adds a line to standard output and leaves the exit code
    // and the text on standard error as they were.
    for (const bool json : {false, true}) {
      // A copy, because the pass with --json inserts into it and the comparison of sizes below
      // needs the case's own list untouched.
      std::vector<std::string> args = c.args;
      // --json goes where the command takes it, after the command's name.
      if (json && args.front() != "frobnicate" && args.front() != "pack") {
        // The position after the first word: update, image becomes update, --json, image.
        args.insert(args.begin() + 1, "--json");
      }
      out_.str("");
      err_.str("");
      EXPECT_EQ(Run(args), c.exitCode);
      EXPECT_EQ(err_.str(), c.says);
      // Equal sizes mean that no --json was inserted. That holds for the plain pass, and for
      // frobnicate and pack in both passes, so there is no JSON line to look at.
      if (args.size() == c.args.size()) continue;
      const std::vector<nlohmann::json> lines = JsonLines();
      // ASSERT rather than EXPECT, since the lines below index the first element. A failure here
      // also ends the whole test, and the cases after it do not run.
      ASSERT_EQ(lines.size(), 1u) << out_.str();
      EXPECT_EQ(lines[0]["event"], "error");
      EXPECT_EQ(lines[0]["code"], c.code);
      EXPECT_EQ(lines[0]["exitCode"], c.exitCode);
      // The JSON message is the sentence without its frame: putting the program's name in front
      // and a newline behind must give standard error back exactly.
      EXPECT_EQ("brelmox: " + lines[0]["message"].get<std::string>() + "\n", c.says);
    }
  }
}

// The one rule for a repeated option: the same value again changes nothing (a flag is the same
// each time); another value is refused (above); --device takes one more device each time.
TEST_F(CliTest, AnOptionGivenTwiceWithTheSameValueCountsOnce) {
  // For the update and station runs; the list run simulates its own device.
  PlugDevice();
  const std::string image = WriteImage("a.dfu", "KV874C", 64);
  // --simulate alone stands for KV874C, so the flag and the spelled-out value are the same value
  // and not a conflict. The same reasoning lets --yes and its short form -y stand together in the
  // next run.
  EXPECT_EQ(Run({"list", "--simulate", "--simulate=KV874C"}), kExitSuccess) << err_.str();
  EXPECT_EQ(simulateAsked_.size(), 1u);
  EXPECT_EQ(Run({"update", "--yes", "-y", "--json", "--json", image}), kExitSuccess) << err_.str();
  EXPECT_EQ(Run({"station", "--yes", "--count", "1", "--count", "1", image}), kExitSuccess)
      << err_.str();
}

TEST_F(CliTest, FileRefusalsSayWhatTheFileIs) {
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string says;
  };
  // A length of 0 is a multiple of 4, so the empty file would pass the length rule and needs a
  // refusal of its own. Lengths 1 and 2 both break the rule; having both checks the wording "1
  // byte" against "2 bytes".
  const std::vector<Case> cases = {
      {"empty.dfu", {}, "unsupport file-5. (the file is empty)"},
      {"one.dfu",
       {7},
       "unsupport file-3. (the file's length, 1 byte, is not a multiple of 4: it is no "
       "firmware image, or it was cut short)"},
      {"two.dfu",
       {7, 7},
       "unsupport file-3. (the file's length, 2 bytes, is not a multiple of 4: it is no "
       "firmware image, or it was cut short)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_.str("");
    const std::string file = WriteFile(c.name, c.bytes);
    EXPECT_EQ(Run({"info", file}), kExitImageRefused);
    EXPECT_EQ(err_.str(), "brelmox: " + file + ": " + c.says + "\n");
  }
}

// Links that lead round in a circle are not a missing file.
TEST_F(CliTest, ASymbolicLinkLoopIsToldAsOne) {
  const std::filesystem::path loop = dir_ / "loop.dfu";
  std::error_code error;
  // A symbolic link may name a target that does not exist yet, which is what lets the circle be
  // closed: loop.dfu leads to other.dfu, and the next call leads other.dfu back to loop.dfu. The
  // overload with an error code reports a failure without throwing, so the test can be skipped.
  std::filesystem::create_symlink(dir_ / "other.dfu", loop, error);
  std::filesystem::create_symlink(loop, dir_ / "other.dfu", error);
  if (error) GTEST_SKIP() << "SKIPPED: no symbolic links here (" << error.message() << ")";
  // update and station get --yes, or the missing terminal could be refused in place of the file.
  // No device is plugged here, so the image's path has to be refused ahead of the missing device.
  for (const std::vector<std::string>& command :
       std::vector<std::vector<std::string>>{{"info"}, {"update", "--yes"}, {"station", "--yes"}}) {
    SCOPED_TRACE(command.front());
    err_.str("");
    out_.str("");
    std::vector<std::string> args = command;
    args.insert(args.end(), {"--json", loop.string()});
    EXPECT_EQ(Run(args), kExitImageRefused);
    EXPECT_EQ(err_.str(), "brelmox: " + loop.string() + ": a loop of symbolic links\n");
    // at() throws when there is no JSON line, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(JsonLines().at(0)["code"], "symlink-loop");
  }
}

// --help of every command in the tool's words, fitting an 80-column terminal.
TEST_F(CliTest, HelpSpeaksTheToolsWordsWithin80Columns) {
  for (const std::string command :
       {"", "list", "info", "pack", "doctor", "update", "station", "record", "catalog"}) {
    SCOPED_TRACE(command);
    out_.str("");
    std::vector<std::string> args = {"--help"};
    // The empty name stands for the tool's own help: its arguments stay --help alone, while list
    // gives list, --help.
    if (!command.empty()) args.insert(args.begin(), command);
    ASSERT_EQ(Run(args), kExitSuccess);
    const std::string help = out_.str();
    std::istringstream lines(help);
    // The size is in bytes, without the newline that getline takes off. A character outside ASCII
    // would count more than once.
    for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 80u) << line;
    // The parser's own type names and its braces for a flag's value.
    for (const char* parserWord : {"TEXT", "INT", "{", "Excludes", "Subcommand", "SUBCOMMAND"}) {
      // The search is case-sensitive and finds parts of words: "interrupt" passes, but a
      // placeholder in capitals that contains INT would fail.
      EXPECT_THAT(help, Not(HasSubstr(parserWord))) << parserWord;
    }
  }
  Run({"update", "--help"});
  const std::string update = out_.str();
  EXPECT_THAT(update, HasSubstr("  --trace FILE "));
  EXPECT_THAT(update, HasSubstr("  --wait[=SECONDS] "));
  // The newline directly after the option's form means that its description starts on the next
  // line.
  EXPECT_THAT(update, HasSubstr("  --simulate[=MODEL[:FAULT][@SECONDS],...]\n"));
  EXPECT_THAT(update, HasSubstr("  --device PATH|PLACE "));
  // The models and faults, read as one text (the lines break between words).
  std::string words;
  // Extraction skips spaces and line breaks alike, and one space is put after each word. A list of
  // models broken over two indented lines thus reads as one line, and can be compared with the
  // text of the choices.
  std::istringstream in(update);
  for (std::string word; in >> word;) words += word + ' ';
  // Built by appending: GCC 12 at -O3 warns falsely of overlapping copies for a literal plus
  // a string.
  EXPECT_THAT(words, HasSubstr(std::string("--simulate=MODEL (").append(kModels).append(")")));
  EXPECT_THAT(words, HasSubstr(std::string("(").append(SimulatedFaultChoices()).append(")")));
  out_.str("");
  Run({"station", "--help"});
  EXPECT_THAT(out_.str(), HasSubstr("  --record FILE "));
  EXPECT_THAT(out_.str(), HasSubstr("  --count N "));
}

// An image of no page: pack makes none, info says so, and no command updates a device with it.
TEST_F(CliTest, AnImageWithoutFirmwareIsNeverUpdated) {
  // A payload of zero bytes. The refusal must name this input and not the output, and must leave
  // no output file behind.
  const std::string payload = WriteFile("empty.bin", {});
  const std::string packed = (dir_ / "packed.dfu").string();
  EXPECT_EQ(Run({"pack", "--model", "KV874C", "--version", "V1", payload, packed}), kExitUsage);
  EXPECT_EQ(err_.str(), "brelmox: " + payload +
                            ": the payload is empty: an image of it would hold no firmware\n");
  EXPECT_FALSE(std::filesystem::exists(packed));

  // Such a file can still be made, and the loader takes it.
  const std::string image = WriteImage("empty.dfu", "KV874C", 0);
  out_.str("");
  ASSERT_EQ(Run({"info", image}), kExitSuccess) << err_.str();
  // The image names the model KV874C, yet no device may be listed as fitting: holding no firmware
  // outweighs a matching model.
  EXPECT_THAT(out_.str(), HasSubstr("  fits           no device: The image holds no firmware.\n"));
  EXPECT_THAT(out_.str(), Not(HasSubstr("KV874C flash unit")));
  out_.str("");
  ASSERT_EQ(Run({"info", "--json", image}), kExitSuccess);
  const nlohmann::json info = JsonLines().at(0);
  EXPECT_EQ(info["holdsFirmware"], false);
  // An empty array, not null or a missing list, so a reader of the JSON can loop over it without a
  // special case.
  EXPECT_EQ(info["fits"], nlohmann::json::array());
  EXPECT_EQ(info["pages"], 0);

  // A device of the image's model is present, so the refusals below are owed to the image alone.
  // Without it, the runs could end for want of a device and prove nothing.
  const std::shared_ptr<SimUpdateDevice> device = PlugDevice();
  const std::string refusal =
      "brelmox: " + image +
      ": The image holds no firmware. (the file has a header and no pages: there is nothing "
      "to write)\n";
  // One device, all devices and the station are separate ways to a write; each has to stop at the
  // same sentence.
  const std::vector<std::vector<std::string>> runs = {
      {"update", "--yes", image},
      {"update", "--yes", "--all", image},
      {"station", "--yes", "--count", "1", image},
  };
  for (const std::vector<std::string>& args : runs) {
    SCOPED_TRACE(testing::PrintToString(args));
    out_.str("");
    err_.str("");
    EXPECT_EQ(Run(args), kExitImageRefused);
    EXPECT_EQ(err_.str(), refusal);
    EXPECT_THAT(out_.str(), Not(HasSubstr("Updated successfully.")));
  }
  out_.str("");
  EXPECT_EQ(Run({"station", "--json", "--yes", image}), kExitImageRefused);
  EXPECT_EQ(JsonLines().at(0)["code"], "no-firmware");
  // Checked after all the runs: no handle is left open on the bus, and the device never came to
  // hold a complete image.
  EXPECT_EQ(bus_.OpenHandleCount(), 0u);
  EXPECT_FALSE(device->Model().ImageComplete());
}

// Every status a transfer shows has a code of its own; an end that is no transfer's status
// takes its exit code's code.
TEST(JsonCodes, EveryTransferStatusHasItsOwnCode) {
  std::set<std::string_view> codes;
  for (const TransferStatus status :
       {TransferStatus::kUpdating, TransferStatus::kResetSent, TransferStatus::kSucceeded,
        TransferStatus::kErrorAnswer, TransferStatus::kTimedOut}) {
    // Needed besides the count below: a single status falling back to "unknown" would still be
    // distinct from the others and leave the set at five.
    EXPECT_NE(StatusCode(status), "unknown") << status_text::For(status);
    codes.insert(StatusCode(status));
  }
  // A set drops duplicates, so two statuses sharing a code would leave four entries.
  EXPECT_EQ(codes.size(), 5u);
  EXPECT_EQ(StoppedEnd().Code(), "interrupted");
  // The outer parentheses keep the macro from taking the commas inside the braces as separators of
  // its own arguments.
  EXPECT_EQ((UpdateEnd{kExitNoDevice, "does not fit", "", {}}.Code()), "no-device");
}

TEST_F(CliTest, JsonStatusAndEndLinesCarryTheirCodes) {
  SimUpdateDeviceFaults badAnswer;
  // Only the device plugged first gets this fault. It is found at place 1-1.1, the healthy one at
  // 1-1.2.
  badAnswer.wrongCrcAt = 19;
  PlugDevice({}, badAnswer);
  PlugDevice();
  const std::string image = WriteImage("a.dfu", "KV874C", 2048);
  // One failed device decides the exit code of the whole run, although the other is updated.
  EXPECT_EQ(Run({"update", "--yes", "--json", "--all", image}), kExitUpdateFailed);
  // Grouped by place, so the checks hold however the lines of the two devices interleave, while
  // the order of the statuses within each device is kept.
  std::map<std::string, std::vector<std::string>> statusCodes;  // by place
  std::map<std::string, std::string> endCodes;
  nlohmann::json summary;
  for (const nlohmann::json& line : JsonLines()) {
    if (line["event"] == "status") {
      statusCodes[line["place"]].push_back(line["code"]);
    }
    if (line["event"] == "end") endCodes[line["place"]] = line["code"];
    if (line["event"] == "summary") summary = line;
  }
  // The error answer is shown but does not end the transfer; the time-out after it does, and is
  // the code that the end line and the summary repeat.
  EXPECT_EQ(statusCodes["1-1.1"],
            (std::vector<std::string>{"updating", "error-answer", "time-out"}));
  EXPECT_EQ(statusCodes["1-1.2"], (std::vector<std::string>{"updating", "reset-sent", "updated"}));
  EXPECT_EQ(endCodes["1-1.1"], "time-out");
  EXPECT_EQ(endCodes["1-1.2"], "updated");
  // If no summary line came, summary is still null and the size is 0, so the test stops here
  // before it indexes the devices.
  ASSERT_EQ(summary["devices"].size(), 2u);
  EXPECT_EQ(summary["devices"][0]["code"], "time-out");
  EXPECT_EQ(summary["devices"][1]["code"], "updated");

  // The error that ends a failed update carries the code of the status that ended it.
  SimBus one;
  auto failing = std::make_shared<SimUpdateDevice>();
  devices_.push_back(failing);
  failing->SetFaults(badAnswer);
  // A bus of its own, since the fixture's bus still holds the two devices from above and this run,
  // without --all, is to meet just one.
  one.Plug({}, failing);
  out_.str("");
  EXPECT_EQ(Run({"update", "--yes", "--json", image}, &one), kExitUpdateFailed);
  const std::vector<nlohmann::json> lines = JsonLines();
  // Guards the index below: with fewer than two lines, size() - 2 would wrap round to a huge
  // unsigned number.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2]["event"], "end");
  EXPECT_EQ(lines[lines.size() - 2]["code"], "time-out");
  // The error line closes the output, directly after the end line of the device, and both carry
  // the same code.
  EXPECT_EQ(lines.back()["event"], "error");
  EXPECT_EQ(lines.back()["code"], "time-out");
}

}  // namespace
}  // namespace brelmox::cli
