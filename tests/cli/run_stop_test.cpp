// SPDX-License-Identifier: MIT
// How a run ends when it is told to stop without being asked (a stop signal: SIGTERM, SIGHUP, a
// closed console) and when nobody reads its output any more, for each of `update`, `update
// --all` and `station`.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "cli/text/exit_codes.h"
#include "tests/support/cli_fixture.h"

namespace brelmox::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Standard output whose reader goes away once `closed` is set: every write then fails, as a
// write to a pipe that `head` has left does.
class ClosingOutput final : public std::streambuf {
 public:
  std::atomic<bool> closed{false};
  // A write was refused after the close: what tells the tool that nobody reads it any more.
  std::atomic<bool> refused{false};
  std::string text;

 private:
  int overflow(int c) override {
    if (closed.load()) {
      refused.store(true);
      return traits_type::eof();
    }
    if (c != traits_type::eof()) text += static_cast<char>(c);
    return c;
  }
};

// Plays the device and closes the tool's output at the first report that reaches it.
class OutputClosingDevice final : public SimDeviceBehaviour {
 public:
  OutputClosingDevice(std::shared_ptr<SimUpdateDevice> inner, ClosingOutput& output)
      : inner_(std::move(inner)), output_(output) {}
  SimWriteEnd OnOutputReport(SimBus& bus, SimDeviceId device,
                             std::span<const std::uint8_t> report) override {
    output_.closed.store(true);
    return inner_->OnOutputReport(bus, device, report);
  }

 private:
  std::shared_ptr<SimUpdateDevice> inner_;
  ClosingOutput& output_;
};

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A stop signal in the middle of each run stops every unit being written as a confirmed Ctrl-C
// does, even on a terminal, where Ctrl-C would first ask: each unit ends "interrupted" and is
// recorded, the summary is printed, the exit code is 130 and every link is closed.
TEST_F(CliTest, AStopSignalStopsEveryRunningUnitWithoutAsking) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int units;
  };
  const std::string file = WriteImage("image.dfu", "KV874C", 4 * 1024);
  const std::string record = (dir_ / "record.jsonl").string();
  const Case cases[] = {
      {"update", {"update", "--yes", file}, 1},
      {"update --all", {"update", "--yes", "--all", file}, 2},
      {"station", {"station", "--yes", "--record", record, file}, 2},
  };
  for (const Case& run : cases) {
    SCOPED_TRACE(run.name);
    InterruptFlag flag;  // a stop signal is for good: each run gets a flag of its own
    io_.interrupt = &flag;
    SimBus bus;
    SimUpdateDeviceFaults hold;  // no update can end before the tool sees the signal
    hold.holdAnswers = true;
    for (int i = 0; i < run.units; ++i) {
      auto unit = std::make_shared<SimUpdateDevice>();
      unit->SetFaults(hold);
      devices_.push_back(unit);
      bus.Plug(
          {.place = "9-" + std::to_string(i + 1)},
          std::make_shared<InterruptingDevice>(unit, flag, InterruptingDevice::Press::kStopSignal));
    }
    io_.inIsTerminal = true;
    Type("");
    out_.str("");
    err_.str("");

    EXPECT_EQ(Run(run.args, &bus), kExitInterrupted) << err_.str();
    EXPECT_THAT(err_.str(), Not(HasSubstr("Stop the update?")));
    EXPECT_THAT(err_.str(), HasSubstr("update stopped; the link"));
    EXPECT_EQ(bus.OpenHandleCount(), 0u);
    if (run.units > 1) {
      EXPECT_THAT(out_.str(), HasSubstr("0 of 2 devices updated"));
      EXPECT_THAT(out_.str(), HasSubstr("9-1     sim://hid/0  interrupted"));
      EXPECT_THAT(out_.str(), HasSubstr("9-2     sim://hid/1  interrupted"));
    }
    io_.interrupt = &interrupt_;
  }
  const std::vector<std::string> recorded = Lines(record);
  ASSERT_EQ(recorded.size(), 2u);
  for (const std::string& line : recorded) {
    EXPECT_THAT(line, HasSubstr("\"outcome\":\"interrupted\""));
  }
}

// A signal before anything is written ends the run at once, with nothing written.
TEST_F(CliTest, AStopSignalBeforeWritingWritesNothing) {
  auto device = PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  interrupt_.RaiseStop();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"update", "--yes", "--wait", "--device", "7-7", file},
        std::vector<std::string>{"update", "--yes", "--wait-for", "3", file}}) {
    err_.str("");
    EXPECT_EQ(Run(args), kExitInterrupted);
    EXPECT_THAT(err_.str(), HasSubstr("interrupted; nothing was written"));
  }
  EXPECT_EQ(device->ReportsReceived(), 0u);
}

// A station stopped before any unit came ends at once, saying so rather than with an empty
// table.
TEST_F(CliTest, AStationStoppedBeforeAnyUnitSaysNoneWasUpdated) {
  const std::string file = WriteImage("image.dfu", "KV874C", 100);
  for (const bool signal : {false, true}) {
    SCOPED_TRACE(signal ? "stop signal" : "Ctrl-C");
    InterruptFlag flag;
    io_.interrupt = &flag;
    if (signal) {
      flag.RaiseStop();
    } else {
      flag.Raise();
    }
    out_.str("");
    EXPECT_EQ(Run({"station", "--yes", file}), kExitSuccess) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("No device was updated\n"));
    EXPECT_THAT(out_.str(), Not(HasSubstr("0 of 0")));
    io_.interrupt = &interrupt_;
  }
}

// A reader of the output that goes away in the middle of a unit's update stops nothing: the unit
// is written whole, and recorded; a station starts no new unit once nobody sees what it prints.
TEST_F(CliTest, AClosedOutputLetsTheUnitBeingWrittenFinish) {
  constexpr std::size_t kPayload = 8 * 1024;
  const std::string file = WriteImage("image.dfu", "KV874C", kPayload);
  const std::string record = (dir_ / "record.jsonl").string();
  for (const bool station : {false, true}) {
    SCOPED_TRACE(station ? "station" : "update");
    SimBus bus;
    ClosingOutput output;
    std::ostream closing(&output);
    CliIo io{.out = closing, .err = err_, .interrupt = &interrupt_};
    auto written = std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed);
    devices_.push_back(written);
    bus.Plug({.place = "4-1"}, std::make_shared<OutputClosingDevice>(written, output));
    std::shared_ptr<SimUpdateDevice> later;
    std::thread plugger;
    if (station) {
      // Plugged once the first unit is being written and the tool has found its output gone
      // (by a write refused: the station hears of an arrival at once, and a reader that went
      // away is known only when the tool next writes).
      later = std::make_shared<SimUpdateDevice>();
      devices_.push_back(later);
      plugger = std::thread([&] {
        while (!output.refused.load()) std::this_thread::yield();
        bus.Plug({.place = "4-2"}, later);
      });
    }
    const std::vector<std::string> args =
        station ? std::vector<std::string>{"station", "--yes", "--record", record, file}
                : std::vector<std::string>{"update", "--yes", file};
    const int code = RunBrelmox(args, io, [&bus](const std::vector<SimulatedDevice>&) {
      return std::make_unique<LentPlatform>(bus);
    });
    if (plugger.joinable()) plugger.join();
    EXPECT_EQ(code, kExitSuccess) << err_.str();
    EXPECT_EQ(written->Model().Payload(), Payload(kPayload));
    if (later) {
      EXPECT_EQ(later->ReportsReceived(), 0u);
    }
  }
  ASSERT_EQ(Lines(record).size(), 1u);
  EXPECT_THAT(Lines(record)[0], HasSubstr("\"outcome\":\"Updated successfully.\""));
}

// A command whose printed lines are its result fails when they cannot be written (a full disk,
// a reader gone), instead of ending as if the owner had them.
TEST_F(CliTest, ACommandWhosePrintIsItsResultFailsWhenItCannotBeWritten) {
  PlugDevice();
  const std::string file = WriteImage("image.dfu", "KV874C", 1024);
  const std::string record = (dir_ / "record.jsonl").string();
  ASSERT_EQ(Run({"station", "--yes", "--count", "1", "--record", record, file}), kExitSuccess)
      << err_.str();
  const std::vector<std::vector<std::string>> commands = {
      {"list"}, {"info", file}, {"record", record}, {"record", "--csv", record}, {"doctor"}};
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args[1] : ""));
    ClosingOutput output;
    output.closed.store(true);
    std::ostream closed(&output);
    std::ostringstream err;
    CliIo io{.out = closed, .err = err, .interrupt = &interrupt_};
    const int code = RunBrelmox(args, io, [this](const std::vector<SimulatedDevice>&) {
      return std::make_unique<LentPlatform>(bus_);
    });
    EXPECT_EQ(code, kExitFailure);
    EXPECT_THAT(err.str(), HasSubstr("brelmox: the output could not be written"));
  }
}

}  // namespace
}  // namespace brelmox::cli
