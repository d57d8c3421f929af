// SPDX-License-Identifier: MIT
// list, info, pack and doctor, run as the tool runs them, over a simulated bus.

#include <fstream>

#include "cli/devices/access_advice.h"
#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/scoped_environment.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;

TEST_F(CliTest, ListShowsEveryUpdaterDeviceWithItsModelAndAccess) {
  // The four devices differ in one respect each: a known model, a foreign vendor, unreadable
  // strings without permission, and a trigger whose product string does not name its model.
  bus_.Plug({.manufacturer = u"Qarvelt", .product = u"KV874C DFU"}, nullptr);
  bus_.Plug({.vendorId = 0x1234}, nullptr);  // another maker's device: not listed
  bus_.Plug({.manufacturer = std::nullopt, .product = std::nullopt, .openable = false}, nullptr);
  bus_.Plug({.manufacturer = u"Radio Co", .product = u"USE CUSTOM HID"}, nullptr);

  ASSERT_EQ(Run({"list", "--json"}), kExitSuccess);
  const std::vector<nlohmann::json> lines = JsonLines();
  // Three of the four plugged devices are listed, in the order of plugging. A path keeps its
  // number on the bus, so the second line is PathOf(2), not PathOf(1). The assertion also guards
  // the indexing below.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["path"], SimBus::PathOf(0));
  EXPECT_EQ(lines[0]["place"], "1-1.1");
  EXPECT_EQ(lines[0]["manufacturer"], "Qarvelt");
  EXPECT_EQ(lines[0]["product"], "KV874C DFU");
  EXPECT_EQ(lines[0]["modelCode"], "0x3920");
  EXPECT_EQ(lines[0]["model"], "KV874C flash unit");
  EXPECT_EQ(lines[0]["access"], "openable");
  // Strings that cannot be read are null, and the device is still listed with its access.
  EXPECT_EQ(lines[1]["path"], SimBus::PathOf(2));
  EXPECT_TRUE(lines[1]["product"].is_null());
  EXPECT_EQ(lines[1]["model"], "unknown");
  EXPECT_EQ(lines[1]["access"], "no permission");
  EXPECT_EQ(lines[2]["model"], "wireless trigger in agency mode, for KV731 flashes");
  EXPECT_EQ(lines[2]["modelCode"], "0x4606");
  // The device this user may not open comes with the way to fix it.
  EXPECT_THAT(err_.str(), HasSubstr("may not open " + SimBus::PathOf(2)));
  EXPECT_THAT(err_.str(), HasSubstr(PermissionAdvice(SimBus::PathOf(2))));
}

TEST_F(CliTest, ListTextAndEmptyBus) {
  // An empty bus is reported by the exit code and on the error stream, so a script can tell it
  // from a list with devices.
  ASSERT_EQ(Run({"list"}), kExitNoDevice);
  EXPECT_THAT(err_.str(), HasSubstr("no device with the updater's USB identifiers"));

  // The fixture records what --simulate asked for in simulateAsked_, while the command still lists
  // bus_. That is why the output names the default device, a KV874C, although a KV442LX-II was
  // requested in lower case.
  bus_.Plug({}, nullptr);
  err_.str("");
  ASSERT_EQ(Run({"list", "--simulate=kv442lx-ii"}), kExitSuccess);
  EXPECT_THAT(out_.str(), HasSubstr("KV874C flash unit (model code 0x3920)"));
  ASSERT_EQ(simulateAsked_.size(), 1u);
  EXPECT_EQ(simulateAsked_[0].model.product, "KV442LX-II DFU");
  EXPECT_EQ(simulateAsked_[0].fault, SimulatedFault::kNone);

  // Several devices, each with a fault if it should fail.
  ASSERT_EQ(Run({"list", "--simulate=KV874C,trigger:stall,kv874c:Bad-CRC"}), kExitSuccess);
  ASSERT_EQ(simulateAsked_.size(), 3u);
  EXPECT_EQ(simulateAsked_[1].model.product, "USE CUSTOM HID");
  EXPECT_EQ(simulateAsked_[1].fault, SimulatedFault::kStall);
  EXPECT_EQ(simulateAsked_[2].fault, SimulatedFault::kBadCrc);

  // Arrivals on the bus's clock, with or without a fault.
  ASSERT_EQ(Run({"list", "--simulate=KV874C,KV874C@1,KV874C:stall@2.5"}), kExitSuccess);
  ASSERT_EQ(simulateAsked_.size(), 3u);
  EXPECT_EQ(simulateAsked_[0].arrival, std::chrono::milliseconds(0));
  EXPECT_EQ(simulateAsked_[1].arrival, std::chrono::milliseconds(1000));
  EXPECT_EQ(simulateAsked_[2].fault, SimulatedFault::kStall);
  EXPECT_EQ(simulateAsked_[2].arrival, std::chrono::milliseconds(2500));

  // The refused forms include an empty entry after a comma, a unit after the number, a time finer
  // than a millisecond, and a fault written after the arrival instead of before it.
  for (const char* bad :
       {"--simulate=KV999", "--simulate=KV874C,", "--simulate=KV874C:late", "--simulate=KV874C@",
        "--simulate=KV874C@-1", "--simulate=KV874C@1s", "--simulate=KV874C@nan",
        "--simulate=KV874C@0.0005", "--simulate=KV874C@2:stall"}) {
    // Emptied for each case, because StartsWith looks at the beginning of all that was written so
    // far.
    err_.str("");
    EXPECT_EQ(Run({"list", bad}), kExitUsage) << bad;
    EXPECT_THAT(err_.str(), ::testing::StartsWith("brelmox: --simulate: "));
  }
}

TEST_F(CliTest, InfoDescribesAnImageAsJson) {
  const std::string file = WriteImage("a.dfu", "kv523n-ii", 1028, "0.3");
  ASSERT_EQ(Run({"info", "--json", file}), kExitSuccess) << err_.str();
  const std::vector<nlohmann::json> lines = JsonLines();
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& info = lines[0];
  EXPECT_EQ(info["file"], file);
  EXPECT_EQ(info["formatTag"], "0.3");
  EXPECT_EQ(info["headerLength"], 52);
  EXPECT_EQ(info["modelName"], "KV523N-II");
  EXPECT_EQ(info["versionText"], "V1.0");
  // The firmware text uses the display name and a tab before the version, so it differs from the
  // modelName stored in the image.
  EXPECT_EQ(info["firmwareText"], "KV523LX-N II\tV1.0");
  EXPECT_EQ(info["modelCode"], "0x0C1E");
  EXPECT_EQ(info["payloadSize"], 1028);
  EXPECT_EQ(info["pages"], 2);
  EXPECT_EQ(info["packets"], 38);
  // The two values are compared with each other, so the test needs no fixed CRC and survives a
  // change of the payload.
  EXPECT_EQ(info["storedCrc"], info["computedCrc"]);
  // The N II image fits both KV523 units (the C III carries all the N II's bits).
  ASSERT_EQ(info["fits"].size(), 2u);
  EXPECT_EQ(info["fits"][0]["product"], "KV523LX-III-C DFU");
  EXPECT_EQ(info["fits"][1]["product"], "KV523LX-III-N DFU");
  EXPECT_EQ(info["fits"][1]["protocolMode"], "W");
}

TEST_F(CliTest, InfoOfKv731ImageNamesTheTriggerAndItsMode) {
  const std::string file = WriteImage("c.dfu", "KV731N", 8);
  ASSERT_EQ(Run({"info", file}), kExitSuccess) << err_.str();
  // The image's name is KV731N, yet the device it fits announces itself as "USE CUSTOM HID"; the
  // output has to connect the two for the reader.
  EXPECT_THAT(out_.str(), HasSubstr("firmware text  \"KV731LX-N VER:V1.0\""));
  EXPECT_THAT(out_.str(), HasSubstr("(\"USE CUSTOM HID\", protocol mode U)"));
}

TEST_F(CliTest, InfoRefusesBadFilesWithTheLoadersTextAndTheFileName) {
  std::vector<std::uint8_t> good = BuildImageFile(
      {.formatTag = "0.3", .name = "KV874C", .version = "V1", .payload = Payload(64)});
  std::vector<std::uint8_t> badCrc = good;
  // One flipped bit in the 52-byte header leaves the length as it was, so the refusal can come
  // from the CRC comparison and not from the length check.
  badCrc[20] ^= 0x01;
  std::vector<std::uint8_t> cut = good;
  // 30 is 7 * 4 + 2, so the length check refuses the file. The same cut also damages the contents,
  // but the length is what gets reported.
  cut.resize(30);
  struct Case {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string says;
  };
  // An empty file has length 0, which is a multiple of 4, so it passes that rule and needs a
  // refusal of its own.
  const std::vector<Case> cases = {
      {"length.dfu", cut, "unsupport file-3. (the file's length, 30 bytes, is not a multiple of 4"},
      {"crc.dfu", badCrc, "unsupport file-4. (the stored CRC 0x"},
      {"empty.dfu", {}, "unsupport file-5."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    err_.str("");
    const std::string file = WriteFile(c.name, c.bytes);
    EXPECT_EQ(Run({"info", file}), kExitImageRefused);
    EXPECT_THAT(err_.str(), HasSubstr(file + ": " + c.says));
  }
  err_.str("");
  EXPECT_EQ(Run({"info", "--json", (dir_ / "missing.dfu").string()}), kExitImageRefused);
  EXPECT_THAT(err_.str(), HasSubstr("missing.dfu: no such file"));
  // With --json a failure also ends the standard output with an object holding the exit code,
  // while the sentence for people stays on the error stream.
  EXPECT_EQ(JsonLines().back()["exitCode"], kExitImageRefused);
}

TEST_F(CliTest, PackWritesAnImageThatInfoAccepts) {
  const std::string payload = WriteFile("payload.bin", Payload(2000));
  const std::string out = (dir_ / "out.dfu").string();
  ASSERT_EQ(
      Run({"pack", "--model", "KV874C", "--version", "V2.5", "--format", "wide", payload, out}),
      kExitSuccess)
      << err_.str();
  // Removes what pack printed, so that JsonLines reads the output of info alone.
  out_.str("");
  ASSERT_EQ(Run({"info", "--json", out}), kExitSuccess) << err_.str();
  const nlohmann::json info = JsonLines().at(0);
  // The wide format has a header of 76 bytes, against 52 for the images of format 0.3 in this
  // file.
  EXPECT_EQ(info["headerLength"], 76);
  EXPECT_EQ(info["modelName"], "KV874C");
  EXPECT_EQ(info["versionText"], "V2.5");
  EXPECT_EQ(info["payloadSize"], 2000);
}

TEST_F(CliTest, PackRefusesToOverwriteAndBadInput) {
  const std::string payload = WriteFile("payload.bin", Payload(16));
  const std::string out = WriteFile("existing.dfu", {1, 2, 3});
  EXPECT_EQ(Run({"pack", "--model", "KV874C", "--version", "V1", payload, out}), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr(out + ": already exists (add --force"));
  // Still the three bytes written above: the refused run did not touch the existing file.
  EXPECT_EQ(std::filesystem::file_size(out), 3u);

  EXPECT_EQ(Run({"pack", "--force", "--model", "KV874C", "--version", "V1", payload, out}),
            kExitSuccess);
  // The 52-byte header and the 16 bytes of payload, with nothing left of the old contents.
  EXPECT_EQ(std::filesystem::file_size(out), 52u + 16u);

  // Six bytes after a 52-byte header would make a file of 58, not a multiple of 4, which info
  // would refuse. So pack refuses first, and the checks on `fresh` show that no partial file is
  // left behind.
  const std::string odd = WriteFile("odd.bin", Payload(6));
  const std::string fresh = (dir_ / "fresh.dfu").string();
  EXPECT_EQ(Run({"pack", "--model", "KV874C", "--version", "V1", odd, fresh}), kExitUsage);
  EXPECT_THAT(err_.str(), HasSubstr("cannot pack " + fresh + ": "));
  EXPECT_FALSE(std::filesystem::exists(fresh));
  EXPECT_EQ(Run({"pack", "--model", "A-NAME-LONGER-THAN-EIGHT", "--version", "V1", "--format",
                 "0.2", payload, fresh}),
            kExitUsage);
  EXPECT_FALSE(std::filesystem::exists(fresh));
  // CLI11's own refusals are usage errors.
  EXPECT_EQ(Run({"pack", "--version", "V1", payload, fresh}), kExitUsage);
  EXPECT_EQ(Run({"pack", "--model", "M", "--version", "V1", "--format", "0.4", payload, fresh}),
            kExitUsage);
}

TEST_F(CliTest, DoctorTellsTheCasesApart) {
  struct Case {
    std::string name;
    // Without a value the bus stays empty, which is a different case from a device whose fields
    // are all defaults.
    std::optional<SimDeviceInfo> device;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"nothing", std::nullopt, kExitNoDevice, "No device: nothing with the updater's USB"},
      {"no permission", SimDeviceInfo{.openable = false}, kExitNoDevice,
       PermissionAdvice(SimBus::PathOf(0))},
      {"unknown strings", SimDeviceInfo{.manufacturer = u"Acme", .product = u"Gizmo"},
       kExitNoDevice, "name no known model"},
      {"ready", SimDeviceInfo{}, kExitSuccess, "Ready: \"Qarvelt\" \"KV874C DFU\" at sim://hid/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bus for each case keeps devices from piling up, and makes the plugged one number 0, as
    // the expected PathOf(0) needs.
    SimBus bus;
    if (c.device) bus.Plug(*c.device, nullptr);
    out_.str("");
    EXPECT_EQ(Run({"doctor"}, &bus), c.exitCode);
    // doctor's findings go to the standard output even when the exit code reports a failure,
    // unlike the messages of list.
    EXPECT_THAT(out_.str(), HasSubstr(c.says));
  }
}

// Whatever it finds, doctor ends with the folder where the dialog keeps its logs.
TEST_F(CliTest, DoctorNamesTheFolderOfTheLogs) {
  // Points the state folder at the test's own directory, so the expected path does not depend on
  // the user's environment.
  const test::ScopedEnvironment state(test::kStateFolderVariable, dir_.string());
  SimBus bus;
  // The exit code is left unchecked: with an empty bus it is kExitNoDevice, and the folder must be
  // named all the same.
  Run({"doctor"}, &bus);
  // make_preferred gives the separators of the platform, so the comparison also holds on Windows.
  const std::string folder = (dir_ / test::kLogFolderUnderState).make_preferred().string();
  EXPECT_THAT(out_.str(), HasSubstr("Logs of the dialog's updates, for support: " + folder + "\n"));
}

// An image file, a device and a version text given to `pack` whose texts hold terminal control
// sequences: every human-readable line shows them escaped, and JSON keeps them as they are
// (JSON escapes them itself).
TEST_F(CliTest, OutsideTextReachesTheTerminalEscaped) {
  const std::vector<std::uint8_t> payload = Payload(1028);
  const std::string file = WriteFile("title.dfu", BuildImageFile({.formatTag = "0.3",
                                                                  .name = "\x1b]0;hi\x07",
                                                                  .version = "\x1b[2JV1",
                                                                  .payload = payload}));
  // The product is the image's name in upper case with " DFU" after it, and info shows the name in
  // upper case too. Keep the two texts in step, as the update runs below need a device that the
  // image fits.
  PlugDevice({.manufacturer = u"\x1b[2J", .product = u"\x1b]0;HI\x07 DFU"});
  // Looks for a raw ESC byte in both streams, then empties them for the next command. Checks on a
  // command's output therefore have to come before this call.
  const auto noEscapeByte = [this](const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(out_.str().find('\x1b'), std::string::npos) << out_.str();
    EXPECT_EQ(err_.str().find('\x1b'), std::string::npos) << err_.str();
    out_.str("");
    err_.str("");
  };

  ASSERT_EQ(Run({"info", file}), kExitSuccess) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("model name     \"\\x1B]0;HI\\x07\""));
  EXPECT_THAT(out_.str(), HasSubstr("version text   \"\\x1B[2JV1\""));
  noEscapeByte("info");
  ASSERT_EQ(Run({"list"}), kExitSuccess);
  EXPECT_THAT(out_.str(), HasSubstr("manufacturer  \"\\x1B[2J\""));
  noEscapeByte("list");
  Run({"doctor"});
  EXPECT_THAT(out_.str(), HasSubstr("\"\\x1B[2J\" \"\\x1B]0;HI\\x07 DFU\""));
  noEscapeByte("doctor");
  ASSERT_EQ(Run({"update", "--yes", file}), kExitSuccess) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("Device \\x1B[2J \\x1B]0;HI\\x07 DFU"));
  noEscapeByte("update");
  // The same lines are checked with --all, since updating several devices must escape their names
  // just as updating one does.
  ASSERT_EQ(Run({"update", "--yes", "--all", file}), kExitSuccess) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("Device \\x1B[2J \\x1B]0;HI\\x07 DFU"));
  noEscapeByte("update --all");
  const std::string payloadFile = WriteFile("title.bin", payload);
  ASSERT_EQ(Run({"pack", "--model", "KV874C", "--version", "\x1b[2JV1", payloadFile,
                 (dir_ / "packed.dfu").string()}),
            kExitSuccess)
      << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("version \"\\x1B[2JV1\""));
  noEscapeByte("pack");

  ASSERT_EQ(Run({"info", "--json", file}), kExitSuccess);
  EXPECT_EQ(JsonLines().at(0)["modelName"], "\x1b]0;HI\x07");
}

// DEL and the C1 controls, which a JSON serialiser may leave raw and some terminals obey, leave
// as \u escapes: the line holds no such byte and still reads back as the device's own text.
TEST_F(CliTest, JsonCarriesNoRawDelOrC1Control) {
  PlugDevice({.manufacturer = u"A\u007fB", .product = u"\u009b2J\u0085 DFU"});
  ASSERT_EQ(Run({"list", "--json"}), kExitSuccess);
  const std::string text = out_.str();
  // DEL is one byte in UTF-8, while U+009B and U+0085 are each two, C2 9B and C2 85. The searches
  // look for these whole sequences, because a lone 9B or 85 may be part of another character.
  EXPECT_EQ(text.find('\x7f'), std::string::npos) << text;
  EXPECT_EQ(text.find("\xc2\x9b"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xc2\x85"), std::string::npos) << text;
  const nlohmann::json device = JsonLines().at(0);
  // The literal is split because \x takes as many hex digits as follow: in one piece, "\x7fB"
  // would be read as a single escape. The "2" after \x9b below is kept apart for the same reason.
  EXPECT_EQ(device["manufacturer"],
            "A\x7f"
            "B");
  EXPECT_EQ(device["product"],
            "\xc2\x9b"
            "2J\xc2\x85 DFU");
}

}  // namespace
}  // namespace brelmox::cli
