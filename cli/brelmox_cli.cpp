/*
 * Turns an argument list into one subcommand run and an exit code. The subcommands are declared
 * with options bound to local structs, the parser fills those, and the parsed subcommand is then
 * run. The commands info and pack work without a platform, while list, doctor and update first
 * open a session on the real or simulated bus. Errors after parsing travel as exceptions to the
 * end of RunBrelmox, which reports them as text and, with --json, as an event too.
 */
#include "cli/brelmox_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <ostream>
#include <sstream>

#include "cli/cli_error.h"
#include "cli/commands.h"
#include "cli/device_listing.h"
#include "cli/json_lines.h"
#include "cli/terminal_text.h"

namespace brelmox::cli {

namespace {

constexpr const char* kSimulateHelp =
    "Use a simulated bus with simulated devices instead of the real USB bus: a KV874C flash "
    "unit by default, or --simulate=MODEL";

// The parser keeps a reference to model and fills it while parsing, so the object has to stay
// where it is from AddTo until the parse is done. Each subcommand that can simulate has an
// instance of its own.
struct SimulateOption {
  std::string model;
  CLI::Option* option = nullptr;

  void AddTo(CLI::App& command) {
    // The braces hold the value a bare --simulate stores. As a flag it takes another value only
    // after an equals sign, so in "update --simulate FILE" the file name stays a positional
    // argument.
    option = command.add_flag("--simulate{" + std::string(kDefaultSimulatedModel) + "}", model,
                              std::string(kSimulateHelp) + " (" + SimulatedModelChoices() +
                                  "); several devices joined by commas, each with :FAULT to "
                                  "fail mid-way (" + SimulatedFaultChoices() + ")");
  }

  // The devices to simulate; none without --simulate.
  std::vector<SimulatedDevice> Requested() const {
    if (option == nullptr || option->count() == 0) return {};
    std::optional<std::vector<SimulatedDevice>> parsed = ParseSimulatedDevices(model);
    if (!parsed) {
      throw CliError(kExitUsage, "--simulate: \"" + model + "\" names no device; choose from " +
                                     SimulatedModelChoices() + ", several joined by commas, each "
                                     "with :FAULT (" + SimulatedFaultChoices() + ") if you like");
    }
    return *parsed;
  }
};

// The value of --wait=SECONDS; nullopt for a bare --wait (no limit).
std::optional<double> ParseWaitSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  double seconds = -1;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    // The text is not empty here, so a count of zero never equals its size and the check below
    // refuses it.
    used = 0;
  }
  // The number must use up the whole text: "5s" gives 5 with one of two characters used and is
  // refused. The range is written as a negated condition so that "nan", for which both comparisons
  // are false, is refused as well as "inf" and negative numbers.
  if (used != text.size() || !(seconds >= 0 && seconds <= 1e6)) {
    throw CliError(kExitUsage, "--wait: \"" + text + "\" is not a number of seconds");
  }
  return seconds;
}

void ReportError(const CliError& error, bool json, CliIo& io) {
  // Messages name files and devices, so they may hold outside text; their line breaks are ours.
  io.err << "brelmox: " << TerminalText(error.what(), Newlines::kKeep) << '\n' << std::flush;
  // Readers of the JSON lines get the message and exit code on io.out, in addition to the text on
  // io.err.
  if (json) {
    PrintJsonLine(io.out, {{"event", "error"},
                           {"message", error.what()},
                           {"exitCode", static_cast<int>(error.code())}});
  }
}

}  // namespace

int RunBrelmox(const std::vector<std::string>& args, CliIo& io, const PlatformFactory& platforms) {
  CLI::App app{"Writes new firmware into a flash unit or a wireless flash trigger over USB.",
               "brelmox"};
  app.set_version_flag("--version", "brelmox " BRELMOX_VERSION);
  // Exactly one subcommand is parsed after a successful parse. The dispatch below relies on it:
  // what is not info, pack, list or doctor must be update.
  app.require_subcommand(1);
  app.footer(kExitCodeHelp);

  ListOptions listOptions;
  SimulateOption listSimulate;
  CLI::App* list =
      app.add_subcommand("list", "List the present devices with the updater's USB identifiers (" +
                                     UpdaterIdsText() + ")");
  list->add_flag("--json", listOptions.json, "One JSON object per device, one per line");
  listSimulate.AddTo(*list);

  InfoOptions infoOptions;
  CLI::App* info = app.add_subcommand("info", "Check an image file and show what it holds");
  info->add_option("FILE", infoOptions.file, "The image file")->required();
  info->add_flag("--json", infoOptions.json, "One JSON object");

  PackOptions packOptions;
  CLI::App* pack = app.add_subcommand("pack", "Make an image file from a firmware payload");
  pack->add_option("--model", packOptions.model, "Model name in the header (e.g. KV874C)")
      ->required();
  pack->add_option("--version", packOptions.version, "Version text in the header")->required();
  pack->add_option("--format", packOptions.format, "Header layout: 0.2, 0.3 or wide")
      ->check(CLI::IsMember({"0.2", "0.3", "wide"}))
      ->capture_default_str();
  pack->add_option("PAYLOAD", packOptions.payload, "The firmware payload")->required();
  pack->add_option("OUT", packOptions.out, "The image file to write")->required();
  pack->add_flag("--force", packOptions.force, "Overwrite OUT if it exists");

  SimulateOption doctorSimulate;
  CLI::App* doctor = app.add_subcommand(
      "doctor", "Tell why no device can be updated: none present, no permission, unknown model");
  doctorSimulate.AddTo(*doctor);

  UpdateOptions updateOptions;
  SimulateOption updateSimulate;
  std::string waitText;
  std::string tracePath;
  int waitFor = 0;
  CLI::App* update = app.add_subcommand("update", "Write an image file into the device");
  update->add_option("FILE", updateOptions.file, "The image file")->required();
  // One value per --device keeps a FILE that follows it from being read as a second device;
  // TakeAll collects the values of repeated options.
  update->add_option("--device", updateOptions.devices,
                     "The device at this interface path or place on the bus (see `list`); give "
                     "it several times to update several devices together")
      ->expected(1)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  update->add_flag("--all", updateOptions.all,
                   "Update every present device that the image fits, all at the same time");
  CLI::Option* waitForOption =
      update->add_option("--wait-for", waitFor,
                         "Wait until N devices that the image fits are present, then update them "
                         "together")
          ->check(CLI::Range(1, 1000));
  CLI::Option* waitOption =
      update->add_flag("--wait{}", waitText,
                       "Wait for the device to appear: without limit, or --wait=SECONDS at most");
  update->add_flag("--yes,-y", updateOptions.yes, "Do not ask for confirmation");
  update->add_flag("--json", updateOptions.json, "One JSON object per event, one per line");
  CLI::Option* traceOption = update->add_option(
      "--trace", tracePath,
      "Record every report sent and received in FILE (JSON lines); with several devices one "
      "file per device, its place added to the name");
  updateSimulate.AddTo(*update);
  // The name is looked up among the options already added to update, so this has to come after
  // --all is declared.
  waitForOption->excludes("--all");

  // CLI11 takes a vector of arguments from its back, so they are handed over in reverse order.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // The parser's messages repeat the arguments as given.
    std::ostringstream out;
    std::ostringstream err;
    // Help and version requests also arrive as a ParseError, with code 0 and their text in out;
    // real errors go to err.
    const int code = app.exit(error, out, err);
    io.out << TerminalText(out.str(), Newlines::kKeep) << std::flush;
    io.err << TerminalText(err.str(), Newlines::kKeep) << std::flush;
    // CLI11 has a different code for each kind of error; all of them become the one usage code.
    return code == 0 ? kExitSuccess : kExitUsage;
  }

  // Worked out before the try block so that the handlers at the end know whether to print an error
  // event too.
  const bool json = (list->parsed() && listOptions.json) || (info->parsed() && infoOptions.json) ||
                    (update->parsed() && updateOptions.json);
  try {
    // These two return before any session is opened, so they need no access to USB devices.
    if (info->parsed()) return RunInfo(infoOptions, io);
    if (pack->parsed()) return RunPack(packOptions, io);

    SimulateOption& simulate =
        list->parsed() ? listSimulate : (doctor->parsed() ? doctorSimulate : updateSimulate);
    // Read before the platform is opened, so a wrong model name ends as a usage error.
    const std::vector<SimulatedDevice> simulated = simulate.Requested();
    if (update->parsed()) {
      if (traceOption->count() > 0) updateOptions.trace = tracePath;
      // The initial 0 of waitFor lies outside the 1 to 1000 the parser accepts, so it is copied
      // only when the option was given.
      if (waitForOption->count() > 0) updateOptions.waitFor = waitFor;
      if (waitOption->count() > 0) {
        updateOptions.wait = true;
        // Converted here and not by the parser, so a bad number is reported through ReportError
        // and honours --json.
        updateOptions.waitSeconds = ParseWaitSeconds(waitText);
      }
    }
    // Declared outside the inner try because the platform reference below comes from the session,
    // which must live until the command returns.
    std::unique_ptr<PlatformSession> session;
    try {
      session = platforms(simulated);
    } catch (const PlatformError& error) {
      // Thrown from the inner handler, this reaches the outer one and gives the no-device exit
      // code, not the general failure.
      throw CliError(kExitNoDevice, error.what());
    }
    HidPlatform& platform = session->Platform();
    if (list->parsed()) return RunList(listOptions, io, platform);
    if (doctor->parsed()) return RunDoctor(io, platform);
    return RunUpdate(updateOptions, io, platform);
  } catch (const CliError& error) {
    ReportError(error, json, io);
    return error.code();
  } catch (const std::exception& error) {
    ReportError(CliError(kExitFailure, error.what()), json, io);
    return kExitFailure;
  }
}

}  // namespace brelmox::cli
