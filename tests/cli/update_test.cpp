// SPDX-License-Identifier: MIT
// `brelmox update` over a simulated bus: whole updates, their JSON events and trace, the
// refusals, the time-out, waiting for a device, the question, --device and Ctrl-C.

#include <algorithm>
#include <fstream>

#include "cli/devices/forwarding_platform.h"
#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs whole `update` command lines against simulated buses and compares three things: the exit
// code, the text or JSON printed, and what the simulated device recorded. A test sets up the
// devices and the image first, and types any answer before Run, since Run returns only when the
// command has ended. Tests that loop over cases build a new SimBus for each pass, while the others
// use the fixture's bus. A count of zero received reports is the proof that a refusal came before
// anything was sent.
TEST_F(CliTest, UpdateWritesTheImageWholeAndEndsOnSuccess) {
  struct Case {
    std::string name;
    std::string model;
    std::u16string manufacturer;
    std::u16string product;
    std::size_t payloadSize;
    bool reset;  // every device but the trigger in agency mode gets the reset packet
  };
  const std::vector<Case> cases = {
      {"flash unit, two pages", "KV874C", u"Qarvelt", u"KV874C DFU", 1028, true},
      {"trigger, KV731C image", "KV731C", u"Radio Co", u"USE CUSTOM HID", 3000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A bus of its own keeps the devices of earlier cases out of sight. With two fitting devices
    // present and none named, the command would refuse with kExitUsage instead of updating.
    SimBus bus;
    auto device = std::make_shared<SimUpdateDevice>();
    devices_.push_back(device);
    bus.Plug({.manufacturer = c.manufacturer, .product = c.product}, device);
    const std::string file = WriteImage("image.dfu", c.model, c.payloadSize);
    out_.str("");
    ASSERT_EQ(Run({"update", "--yes", file}, &bus), kExitSuccess) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("Updated successfully."));
    // The model is copied once after the run, so all the checks below look at the same state.
    const UpdateDeviceModel model = device->Model();
    EXPECT_TRUE(model.ImageComplete());
    EXPECT_EQ(model.Payload(), Payload(c.payloadSize));
    EXPECT_EQ(model.ResetReceived(), c.reset);
    EXPECT_EQ(model.Errors(), std::vector<std::string>{});
    EXPECT_EQ(bus.OpenHandleCount(), 0u);  // the link is closed at the end
  }
}

// An image with a header and no pages: the session refuses it, nothing is written, and nothing
// says the device was updated.
TEST_F(CliTest, UpdateRefusesAnImageWithNoPages) {
  SimBus bus;
  auto device = std::make_shared<SimUpdateDevice>();
  devices_.push_back(device);
  bus.Plug({.manufacturer = u"Qarvelt", .product = u"KV874C DFU"}, device);
  const std::string file = WriteImage("empty.dfu", "KV874C", 0);
  EXPECT_EQ(Run({"update", "--yes", file}, &bus), kExitImageRefused);
  EXPECT_THAT(err_.str(), HasSubstr("The image holds no firmware."));
  EXPECT_THAT(out_.str(), Not(HasSubstr("Updated successfully.")));
  // The missing success text alone would not show that the device was left alone; the report count
  // does, as even a header would raise it.
  EXPECT_EQ(device->ReportsReceived(), 0u);
}

// A console that prints escape sequences instead of acting on them (as some Windows consoles
// do) gets no escape sequence at all: the progress line is redrawn with spaces, within the
// terminal's width, and several devices come as plain lines.
TEST_F(CliTest, AConsoleWithoutEscapeSequencesGetsNone) {
  const std::string file = WriteImage("image.dfu", "KV874C", 8 * 1024);
  io_.outIsTerminal = true;
  io_.outHonoursVt = false;
  io_.columns = [] { return 40; };
  // One device exercises the redrawn progress line, two exercise the plain lines. The width of 40
  // set above leaves 39 columns for a redrawn piece.
  for (const int count : {1, 2}) {
    SCOPED_TRACE(std::to_string(count) + " devices");
    SimBus bus;
    for (int i = 0; i < count; ++i) {
      auto device = std::make_shared<SimUpdateDevice>();
      devices_.push_back(device);
      bus.Plug({.place = "1-" + std::to_string(i + 1)}, device);
    }
    std::vector<std::string> args = {"update", "--yes", file};
    // Without --all, two fitting devices and --yes would end in kExitUsage.
    if (count > 1) args.push_back("--all");
    out_.str("");
    ASSERT_EQ(Run(args, &bus), kExitSuccess) << err_.str();
    const std::string shown = out_.str();
    EXPECT_THAT(shown, HasSubstr("Updated successfully."));
    EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
    // Every redrawn piece (what follows a carriage return) fits the 39 columns a line may fill;
    // lines printed once may wrap as any text does.
    std::size_t columns = 0;
    // True only between a carriage return and the next line feed, so "\r\n" leaves it false.
    // Columns are counted per character: UTF-8 continuation bytes, 10xxxxxx, are skipped. The two
    // bytes C3 A4 therefore count as one column, because C3 masks to C0 and is counted while A4
    // masks to 80 and is not.
    bool redrawn = false;
    for (const char byte : shown) {
      if (byte == '\r' || byte == '\n') {
        columns = 0;
        redrawn = byte == '\r';
      } else if (redrawn && (static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
        EXPECT_LE(++columns, 39u) << shown;
      }
    }
  }
}

TEST_F(CliTest, UpdateJsonEventsAndTrace) {
  PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 1028);
  const std::string trace = (dir_ / "trace.jsonl").string();
  ASSERT_EQ(Run({"update", "--yes", "--json", "--trace", trace, file}), kExitSuccess) << err_.str();

  const std::vector<nlohmann::json> events = JsonLines();
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events[0]["event"], "image");
  EXPECT_EQ(events[0]["modelName"], "KV874C");
  EXPECT_EQ(events[1]["event"], "connect");
  EXPECT_EQ(events[1]["product"], "KV874C DFU");
  EXPECT_EQ(events[1]["model"], "KV874C flash unit");
  std::vector<std::string> statuses;
  // Overwritten by each progress event, so after the loop it holds the last one, which must report
  // all 1028 bytes as done.
  nlohmann::json lastProgress;
  for (const nlohmann::json& event : events) {
    if (event["event"] == "status") statuses.push_back(event["text"]);
    if (event["event"] == "progress") lastProgress = event;
  }
  EXPECT_EQ(statuses,
            (std::vector<std::string>{"Updating....", "RESET DEVICE", "Updated successfully."}));
  EXPECT_EQ(lastProgress["bytes"], 1028);
  EXPECT_EQ(lastProgress["totalBytes"], 1028);
  // Compares the whole object, so a field added to or dropped from the end event fails here even
  // if the others still match.
  EXPECT_EQ(events.back(), (nlohmann::json{{"event", "end"},
                                           {"result", "success"},
                                           {"status", "Updated successfully."},
                                           {"code", "updated"},
                                           {"exitCode", 0}}));

  // Every report both ways, in order, with what it was.
  std::ifstream in(trace);
  std::vector<std::string> what;
  for (std::string line; std::getline(in, line);) {
    const nlohmann::json entry = nlohmann::json::parse(line);
    EXPECT_EQ(entry["report"].get<std::string>().size(), 130u);
    what.push_back(entry["dir"].get<std::string>() + " " + entry["what"].get<std::string>());
  }
  // One header and its reply, 38 data packets, one reply for each of the two pages, then the reset
  // and its reply: 44 entries. The replies among them are 1 + 2 + 1 = 4, the count checked below.
  // A different payload size changes the packet and page terms.
  ASSERT_EQ(what.size(), 1u + 1 + 38 + 2 + 1 + 1);
  EXPECT_EQ(what[0], "out header mode W, 38 packets, 1028 bytes");
  EXPECT_EQ(what[1], "in reply ok");
  EXPECT_EQ(what[2], "out data 0");
  EXPECT_EQ(std::count(what.begin(), what.end(), "in reply ok"), 4);
  EXPECT_EQ(what[what.size() - 2], "out reset");
  EXPECT_EQ(what.back(), "in reply ok");
}

// Each case must stop with its own exit code and message while the device has still received
// nothing. The cases differ in what is plugged in, the model the image is for, and the options
// given before the file name.
TEST_F(CliTest, UpdateRefusesBeforeSendingAnything) {
  struct Case {
    std::string name;
    std::optional<SimDeviceInfo> device;
    std::string model;  // of the image; empty: a damaged image
    std::vector<std::string> options;
    int exitCode;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"no device", std::nullopt, "KV874C", {"--yes"}, kExitNoDevice, "no device with the"},
      {"image does not fit",
       SimDeviceInfo{},
       "KV442II",
       {"--yes"},
       kExitNoDevice,
       "does not fit the device at sim://hid/0. This image is for KV442LX-II; the device is a "
       "KV874C flash unit. Model codes: the image 0x0908, the device 0x3920"},
      {"no permission",
       SimDeviceInfo{.openable = false},
       "KV874C",
       {"--yes"},
       kExitNoDevice,
       "at sim://hid/0, but this user may not open it"},
      {"damaged image", SimDeviceInfo{}, "", {"--yes"}, kExitImageRefused, "unsupport file-4."},
      {"no terminal to ask", SimDeviceInfo{}, "KV874C", {}, kExitUsage, "add --yes"},
      {"device path not present",
       SimDeviceInfo{},
       "KV874C",
       {"--yes", "--device", "sim://x"},
       kExitNoDevice,
       "no device at sim://x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBus bus;
    auto device = std::make_shared<SimUpdateDevice>();
    devices_.push_back(device);
    // With no device info the bus stays empty. The device object still exists, so the report count
    // at the end can be read in that case too, where it is zero in any event.
    if (c.device) bus.Plug(*c.device, device);
    std::string file = WriteImage("image.dfu", c.model.empty() ? "KV874C" : c.model, 64);
    if (c.model.empty()) {
      // Opening for both reading and writing keeps the file's content; out alone would truncate
      // it. One byte at offset 60 is overwritten and the length stays the same. The stream's scope
      // ends before Run, which flushes and closes the file before the tool reads it.
      std::fstream damage(file, std::ios::in | std::ios::out | std::ios::binary);
      damage.seekp(60);
      damage.put('\x5A');
    }
    std::vector<std::string> args{"update"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(file);
    err_.str("");
    EXPECT_EQ(Run(args, &bus), c.exitCode);
    EXPECT_THAT(err_.str(), HasSubstr(c.says));
    EXPECT_EQ(device->ReportsReceived(), 0u);
  }
}

TEST_F(CliTest, UpdateEndsWithTimeOutWhenTheDeviceStopsAnswering) {
  struct Case {
    std::string name;
    SimUpdateDeviceFaults faults;
    std::vector<std::string> events;  // status texts and disconnects, in order
    std::string traced;               // a report the trace must show
    std::string why;                  // what the message says happened
  };
  SimUpdateDeviceFaults badAnswer;
  badAnswer.wrongCrcAt = 19;  // the answer to the first page (reports 1 to 19 are its packets)
  SimUpdateDeviceFaults vanish;
  // Report 0 is the header and report 1 is data 0, so report 4 is data 3. That is the packet
  // before the device vanishes at report 5, and the one the trace must show.
  vanish.vanishAt = 5;
  const std::vector<Case> cases = {
      {"bad page answer",
       badAnswer,
       {"Updating....", "Err-1", "Time out."},
       "reply bad CRC",
       "the device answered with an error (Err-1) and then stopped answering"},
      {"device unplugged",
       vanish,
       {"Updating....", "disconnect", "Time out."},
       "data 3",
       "the device went away in the middle of the update"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimBus bus;
    auto device = std::make_shared<SimUpdateDevice>();
    devices_.push_back(device);
    device->SetFaults(c.faults);
    bus.Plug({}, device);
    const std::string file = WriteImage("image.dfu", "KV874C", 2048);
    const std::string trace = (dir_ / "trace.jsonl").string();
    out_.str("");
    err_.str("");
    EXPECT_EQ(Run({"update", "--yes", "--json", "--force", "--trace", trace, file}, &bus),
              kExitUpdateFailed);
    EXPECT_THAT(err_.str(), HasSubstr("the update failed: Time out. (" + c.why + ";"));

    const std::vector<nlohmann::json> events = JsonLines();
    std::vector<std::string> seen;
    // Stays true once a disconnect has been seen. The test inside the loop then fails on any later
    // progress event, while progress before the disconnect is fine.
    bool gone = false;
    for (const nlohmann::json& event : events) {
      if (event["event"] == "status") seen.push_back(event["text"]);
      if (event["event"] == "disconnect") seen.push_back("disconnect");
      gone |= event["event"] == "disconnect";
      EXPECT_FALSE(gone && event["event"] == "progress") << "progress after the disconnect";
    }
    EXPECT_EQ(seen, c.events);
    // Guards the index below: with fewer than two events, size() - 2 would wrap round to a huge
    // number. The end event comes second to last here because a failed run adds an error event
    // after it.
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2]["result"], "failure");
    EXPECT_EQ(events.back()["event"], "error");
    EXPECT_EQ(events.back()["exitCode"], kExitUpdateFailed);

    std::ifstream in(trace);
    // The parentheses around the first iterator are needed: without them the line would declare a
    // function named text instead of reading the file.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The closing quote is part of the match, so "data 3" cannot be satisfied by "data 30".
    EXPECT_THAT(text, HasSubstr("\"what\":\"" + c.traced + "\""));
  }
}

// Shows the bus's devices only from the third search on: the device is plugged in while the
// tool waits.
class LatePlatform final : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;
  std::vector<std::string> EnumeratePresentInterfaces() override {
    // Searches 1 and 2 find nothing and search 3 onwards sees the bus. The count lives as long as
    // the object, so a second run on the same object would find the device at once.
    if (++searches_ < 3) return {};
    return ForwardingPlatform::EnumeratePresentInterfaces();
  }

 private:
  int searches_ = 0;
};

TEST_F(CliTest, UpdateWaitsForTheDevice) {
  auto device = PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  LatePlatform late(bus_);
  ASSERT_EQ(Run({"update", "--yes", "--wait", file}, &late), kExitSuccess) << err_.str();
  EXPECT_THAT(out_.str(), HasSubstr("Waiting for the device"));
  EXPECT_EQ(device->Model().Payload(), Payload(100));

  // Nothing is ever plugged into this bus, so the short wait has to run out. A wait that is not a
  // number is a usage error instead, told apart by its exit code.
  SimBus empty;
  EXPECT_EQ(Run({"update", "--yes", "--wait=0.2", file}, &empty), kExitNoDevice);
  EXPECT_THAT(err_.str(), HasSubstr("no device appeared within"));
  EXPECT_EQ(Run({"update", "--yes", "--wait=soon", file}, &empty), kExitUsage);
}

TEST_F(CliTest, UpdateAsksOnATerminal) {
  auto device = PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  io_.inIsTerminal = true;
  Type("n\n");
  EXPECT_EQ(Run({"update", file}), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr("Write " + file + " (KV874C) to \"KV874C DFU\" at " +
                                    SimBus::PathOf(0) + "? [y/N]"));
  EXPECT_THAT(err_.str(), HasSubstr("nothing was written"));
  EXPECT_EQ(device->ReportsReceived(), 0u);

  // The first answer was used up by the refused run, so the second run needs a line of its own.
  // The same device is then written, which shows that a refusal leaves it ready for an update.
  Type("y\n");
  EXPECT_EQ(Run({"update", file}), kExitSuccess) << err_.str();
  EXPECT_TRUE(device->Model().ImageComplete());
}

TEST_F(CliTest, UpdateDeviceOptionPicksOneOfTwoByPathOrPlace) {
  // Both names mean the second device: paths count from 0 in the order of plugging, so PathOf(1)
  // is the one at 3-2.4. The places differ only in the last digit, so a match on the shared
  // beginning would not tell them apart.
  for (const std::string& named : {SimBus::PathOf(1), std::string("3-2.4")}) {
    SCOPED_TRACE(named);
    SimBus bus;
    auto first = std::make_shared<SimUpdateDevice>();
    auto second = std::make_shared<SimUpdateDevice>();
    devices_.insert(devices_.end(), {first, second});
    bus.Plug({.place = "3-2.3"}, first);
    bus.Plug({.place = "3-2.4"}, second);
    const std::string file = WriteImage("image.dfu", "KV874C", 100);
    ASSERT_EQ(Run({"update", "--yes", "--device", named, file}, &bus), kExitSuccess) << err_.str();
    EXPECT_EQ(first->ReportsReceived(), 0u);
    EXPECT_EQ(second->Model().Payload(), Payload(100));
  }
}

// Two devices that the image fits and none named: the tool does not guess. With --yes it refuses
// and names them; on a terminal it asks which, and writes only that one.
TEST_F(CliTest, SeveralFittingDevicesAreNeverAGuess) {
  auto first = PlugDevice({.place = "6-1"});
  auto second = PlugDevice({.place = "6-2"});
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  EXPECT_EQ(Run({"update", "--yes", file}), kExitUsage);
  EXPECT_THAT(err_.str(),
              HasSubstr("2 devices fit " + file + " (6-1, 6-2); name one with --device"));

  // Set only now, because the run above must find no terminal and refuse. An empty line then picks
  // none and ends in kExitFailure.
  io_.inIsTerminal = true;
  Type("\n");
  EXPECT_EQ(Run({"update", file}), kExitFailure);
  EXPECT_THAT(err_.str(), HasSubstr("Write it to which one? [1-2, Enter for none]"));
  EXPECT_EQ(first->ReportsReceived() + second->ReportsReceived(), 0u);

  // Numbers in the question start at 1, so 2 is the device at 6-2. This single line is all that is
  // typed: choosing a device also stands as the consent to write, with no further yes needed.
  Type("2\n");
  EXPECT_EQ(Run({"update", file}), kExitSuccess) << err_.str();
  EXPECT_EQ(first->ReportsReceived(), 0u);
  EXPECT_EQ(second->Model().Payload(), Payload(100));
}

TEST_F(CliTest, CtrlCStopsTheUpdateAndClosesTheLink) {
  for (bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal, answered yes" : "no terminal");
    SimBus bus;
    auto device = std::make_shared<SimUpdateDevice>();
    devices_.push_back(device);
    SimUpdateDeviceFaults faults;
    // With its answers held back the device cannot let the update finish, so the run can end in
    // kExitInterrupted rather than in a success that came first.
    faults.holdAnswers = true;
    device->SetFaults(faults);
    bus.Plug({}, std::make_shared<InterruptingDevice>(device, interrupt_));
    const std::string file = WriteImage("image.dfu", "KV874C", 100);

    // Typed in both passes, but only the terminal pass asks whether to stop. The --yes option
    // covers the question before writing, not this one, so the answer has to come from the input.
    Type("y\n");
    io_.inIsTerminal = terminal;
    err_.str("");
    EXPECT_EQ(Run({"update", "--yes", file}, &bus), kExitInterrupted);
    EXPECT_THAT(err_.str(), HasSubstr("update stopped; the link is closed"));
    EXPECT_EQ(err_.str().find("Stop the update? [y/N]") != std::string::npos, terminal);
    EXPECT_EQ(bus.OpenHandleCount(), 0u);
    // The interrupt belongs to the fixture and is shared by both passes, so it is taken here
    // before the next one starts.
    interrupt_.Take();
  }
}

}  // namespace
}  // namespace brelmox::cli
