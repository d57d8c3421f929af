// SPDX-License-Identifier: MIT
#include "cli/commands/brelmox_cli.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>

#include "cli/commands/catalog_commands.h"
#include "cli/commands/catalog_source_flags.h"
#include "cli/commands/commands.h"
#include "cli/commands/help_formatter.h"
#include "cli/commands/option_checks.h"
#include "cli/commands/parse_errors.h"
#include "cli/devices/device_listing.h"
#include "cli/record/record_texts.h"
#include "cli/text/cli_error.h"
#include "cli/text/json_lines.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

constexpr const char* kSimulateHelp =
    "Use a simulated bus with simulated devices instead of the real USB bus: a KV874C flash "
    "unit by default, or --simulate=MODEL";

// The parser keeps a reference to model and writes into it during the parse, so an instance must
// stay at its address until then. The Add functions therefore hold it behind a shared_ptr and do
// not copy it.
struct SimulateOption {
  std::string model;
  CLI::Option* option = nullptr;

  void AddTo(CLI::App& command) {
    // The braces make this a flag with a default value: bare --simulate stands for the default
    // model, and another one needs the equals sign. In `update --simulate image.dfu` the file name
    // is therefore still FILE.
    option = command
                 .add_flag("--simulate{" + std::string(kDefaultSimulatedModel) + "}", model,
                           std::string(kSimulateHelp) + " (" + SimulatedModelChoices() +
                               "); several devices joined by commas, each with :FAULT to "
                               "fail mid-way (" +
                               SimulatedFaultChoices() +
                               ") and @SECONDS to be plugged in that long after the start "
                               "(0 to 1000000)")
                 ->type_name("MODEL[:FAULT][@SECONDS],...");
  }

  // The devices to simulate; none without --simulate.
  std::vector<SimulatedDevice> Requested() const {
    if (option == nullptr || option->count() == 0) return {};
    // The value is read only when the command runs, not while parsing, so a bad one is refused as
    // a CliError with this tool's wording and exit code.
    SimulatedDevicesRead read = ReadSimulatedDevices(model);
    if (!read.refusal.empty()) {
      throw CliError(kExitUsage, error_code::kBadValue, "--simulate: " + read.refusal);
    }
    // Without std::move the list would be copied, because a member of a local object is not moved
    // by a plain return.
    return std::move(read.devices);
  }
};

// The value of --wait=SECONDS; nullopt for a bare --wait (no limit).
std::optional<double> ParseWaitSeconds(const std::string& text) {
  if (text.empty()) return std::nullopt;
  std::size_t used = 0;
  // Both start values stand for failure. When stod throws, used is set to 0, which cannot equal
  // the length of a text known not to be empty, so the test below refuses it.
  double seconds = -1;
  try {
    seconds = std::stod(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // Comparing used with the length refuses trailing text: for "5s" stod reads 1 of 2 characters.
  // The range is written as a negated "inside" test so that "nan", which stod accepts, is refused
  // too; "1e3" passes as 1000.
  if (used != text.size() || !(seconds >= 0 && seconds <= 1e6)) {
    throw CliError(kExitUsage, error_code::kBadValue,
                   "--wait: \"" + text + "\" is not a number of seconds from 0 to 1000000");
  }
  return seconds;
}

// The plain message goes to the error stream in either mode; --json adds an object on the output,
// so a program reading the lines sees why they stop.
void ReportError(const CliError& error, bool json, CliIo& io) {
  // Messages name files and devices, so they may hold outside text; their line breaks are ours.
  io.err << "brelmox: " << TerminalText(error.what(), Newlines::kKeep) << '\n' << std::flush;
  if (json) {
    // The message goes in as error.what() gives it, without the TerminalText() treatment that the
    // line for the terminal gets.
    PrintJsonLine(io.out, {{"event", "error"},
                           {"message", error.what()},
                           {"code", error.jsonCode().text},
                           {"exitCode", static_cast<int>(error.code())}});
  }
}

// Opens the real bus, or the simulated one --simulate asked for.
std::unique_ptr<PlatformSession> OpenPlatform(const std::vector<SimulatedDevice>& simulated,
                                              const PlatformFactory& platforms) {
  // A bus that cannot be opened gets the exit code for a missing device. Without this translation
  // RunBrelmox() would report it as a general failure.
  try {
    return platforms(simulated);
  } catch (const PlatformError& error) {
    throw CliError(kExitNoDevice, error.what());
  }
}

// One registered subcommand and what it runs once parsed; its errors are also reported as JSON
// when it was given --json. The options it parses into live in the closures.
struct Subcommand {
  // The CLI::App that registered the command owns it, so a Subcommand may not be used after that
  // app is gone.
  CLI::App* command = nullptr;
  // Returns the exit code or throws; RunBrelmox() turns a CliError into its report and code. It
  // must run after the parse, as the options it reads are filled only then.
  std::function<int(CliIo&, const PlatformFactory&)> run;
  // What it prints is what it was asked for (a listing, a summary), so an output that cannot
  // be written fails it. An update's outcome is the device's, whoever reads its lines.
  bool printsItsResult = false;
};

// Like the other Add functions, this registers the options now and returns a closure for later.
// The state is shared because the parser writes into it after this function has returned and the
// closure then reads it; a local variable would be gone by then.
Subcommand AddList(CLI::App& app) {
  struct State {
    ListOptions options;
    SimulateOption simulate;
  };
  auto state = std::make_shared<State>();
  CLI::App* list =
      app.add_subcommand("list", "List the present devices with the updater's USB identifiers (" +
                                     UpdaterIdsText() + ")");
  list->add_flag("--json", state->options.json, "One JSON object per device, one per line");
  state->simulate.AddTo(*list);
  return {list,
          [state](CliIo& io, const PlatformFactory& platforms) {
            // Requested() is evaluated before the factory is called, so a bad --simulate value
            // ends the command without any bus being opened. The session is kept in a variable
            // because RunList() works on the platform it holds.
            const std::unique_ptr<PlatformSession> session =
                OpenPlatform(state->simulate.Requested(), platforms);
            return RunList(state->options, io, session->Platform());
          },
          true};
}

// The platform factory is ignored, so an image can be checked on a machine where the USB bus
// cannot be opened.
Subcommand AddInfo(CLI::App& app) {
  auto options = std::make_shared<InfoOptions>();
  CLI::App* info = app.add_subcommand("info", "Check an image file and show what it holds");
  // CLI11 would print the value's type beside the name in the help; the empty type_name leaves
  // just FILE.
  info->add_option("FILE", options->file, "The image file")->required()->type_name("");
  info->add_flag("--json", options->json, "One JSON object");
  return {info, [options](CliIo& io, const PlatformFactory&) { return RunInfo(*options, io); },
          true};
}

// The product of this command is the file OUT and not its printed lines, so printsItsResult keeps
// its default and an unwritable output does not fail it.
Subcommand AddPack(CLI::App& app) {
  auto options = std::make_shared<PackOptions>();
  CLI::App* pack = app.add_subcommand("pack", "Make an image file from a firmware payload");
  pack->add_option("--model", options->model, "Model name in the header (e.g. KV874C)")
      ->required()
      ->type_name("NAME");
  pack->add_option("--version", options->version, "Version text in the header")
      ->required()
      ->type_name("VERSION");
  // The default comes from PackOptions, and capture_default_str() copies it into the help, so the
  // two cannot drift apart. A value outside the three names is refused by the parser before
  // RunPack() is called.
  pack->add_option("--format", options->format, "Header layout")
      ->check(OneOf({"0.2", "0.3", "wide"}))
      ->type_name("0.2|0.3|wide")
      ->capture_default_str();
  pack->add_option("PAYLOAD", options->payload, "The file of the firmware payload")
      ->required()
      ->type_name("");
  pack->add_option("OUT", options->out, "The image file to write")->required()->type_name("");
  pack->add_flag("--force", options->force, "Overwrite OUT if it exists");
  return {pack, [options](CliIo& io, const PlatformFactory&) { return RunPack(*options, io); }};
}

// Opens the platform in the same way as `list` does, but has no options of its own apart from
// --simulate, so that option alone is the shared state.
Subcommand AddDoctor(CLI::App& app) {
  auto simulate = std::make_shared<SimulateOption>();
  CLI::App* doctor = app.add_subcommand(
      "doctor", "Tell why no device can be updated: none present, no permission, unknown model");
  simulate->AddTo(*doctor);
  return {doctor,
          [simulate](CliIo& io, const PlatformFactory& platforms) {
            const std::unique_ptr<PlatformSession> session =
                OpenPlatform(simulate->Requested(), platforms);
            return RunDoctor(io, session->Platform());
          },
          true};
}

// The image is a FILE, or with --latest the maker's newest (`what` names the argument).
void RequireOneImage(bool file, bool latest, const std::string& command, const char* what) {
  // FILE cannot be marked as required for the parser, because --latest may take its place. The
  // rule of exactly one is checked here instead: both given is a conflict, neither is a missing
  // argument.
  if (file && latest) {
    throw CliError(kExitUsage, error_code::kConflictingOptions,
                   std::string("--latest takes the newest image from the maker's list, and ") +
                       what + " names one; give one of them");
  }
  if (!file && !latest) {
    throw CliError(kExitUsage, error_code::kMissingArgument,
                   command + ": " + what + " is required (see brelmox " + command + " --help)");
  }
}

// Options that ask for opposite things: the run could only guess which was meant.
void RefuseConflicts(const UpdateOptions& options, bool waitFor) {
  // Only one opponent of --all is named: with --device and --wait-for both given the message
  // speaks of --device, and of --wait-for once that is removed.
  const char* other = !options.devices.empty() ? "--device" : waitFor ? "--wait-for" : nullptr;
  if (options.all && other != nullptr) {
    throw CliError(kExitUsage, error_code::kConflictingOptions,
                   std::string("--all takes every device that the image fits, and ") + other +
                       " names which to take; give one of them");
  }
  // --wait-for gets through because it sets options.waitFor and leaves options.wait false.
  // `--latest --wait-for 2` is accepted, `--latest --wait` is not.
  if (options.latest && options.wait) {
    throw CliError(kExitUsage, error_code::kConflictingOptions,
                   "--latest picks each image from the devices present, so it does not wait for "
                   "one; give --wait-for N to wait for N devices");
  }
}

// Values whose absence matters are parsed into the State and moved to the options only if their
// option was counted. RunUpdate() can then tell "not given" from a value that happens to equal the
// default.
Subcommand AddUpdate(CLI::App& app) {
  struct State {
    UpdateOptions options;
    SimulateOption simulate;
    // Kept as text until the command runs, so that a bare --wait can be told from --wait=SECONDS
    // and a bad number is refused in ParseWaitSeconds()'s words.
    std::string waitText;
    std::string tracePath;
    // The 0 never reaches the options: the value is taken over only if --wait-for was given, and
    // then the check has limited it to 1 to 1000.
    int waitFor = 0;
    CLI::Option* waitForOption = nullptr;
    CLI::Option* waitOption = nullptr;
    CLI::Option* traceOption = nullptr;
    CLI::Option* fileOption = nullptr;
    CatalogSourceFlags catalog;
  };
  auto state = std::make_shared<State>();
  CLI::App* update = app.add_subcommand("update", "Write an image file into the device");
  state->fileOption =
      update->add_option("FILE", state->options.file, "The image file")->type_name("");
  update->add_flag("--latest", state->options.latest,
                   "Instead of FILE, the newest image the maker's signed list offers for each "
                   "device's model: downloaded, proven and kept, or taken from what is kept");
  state->catalog.AddTo(*update);
  // In `--device A image.dfu` the option takes A and leaves image.dfu for FILE; if extra values
  // were allowed it would swallow both. TakeAll overrides the app's TakeLast, under which
  // `--device A --device B` would keep B alone.
  update
      ->add_option("--device", state->options.devices,
                   "The device at this interface path or place on the bus (see `list`); give "
                   "it several times to update several devices together")
      ->expected(1)
      // One value each time, so that FILE after it is FILE.
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->type_name("PATH|PLACE");
  update->add_flag("--all", state->options.all,
                   "Update every present device that the image fits, all at the same time");
  state->waitForOption =
      update
          ->add_option("--wait-for", state->waitFor,
                       "Wait until N devices that the image fits are present, then update them "
                       "together")
          ->check(WholeNumberIn(1, 1000))
          ->type_name("N");
  // As with --simulate this is a flag, so the seconds need the equals sign: `--wait image.dfu`
  // waits without limit for a device to write image.dfu into, while --wait=30 gives up after 30
  // seconds.
  state->waitOption =
      update
          ->add_flag("--wait{}", state->waitText,
                     "Wait for the device to appear: without limit, or SECONDS at most "
                     "(0 to 1000000)")
          ->type_name("SECONDS");
  update->add_flag("--yes,-y", state->options.yes, "Do not ask for confirmation");
  update->add_flag("--json", state->options.json, "One JSON object per event, one per line");
  state->traceOption = update
                           ->add_option("--trace", state->tracePath,
                                        "Record every report sent and received in FILE (JSON "
                                        "lines); with several devices one file per device, its "
                                        "place added to the name")
                           ->type_name("FILE");
  update->add_flag("--force", state->options.force, "Overwrite the --trace file if it exists");
  state->simulate.AddTo(*update);
  return {update, [state](CliIo& io, const PlatformFactory& platforms) {
            // The options are completed in place and in a fixed order: first the checks that need
            // only the command line, then the bus. A usage error therefore never depends on what
            // is plugged in.
            UpdateOptions& options = state->options;
            RequireOneImage(state->fileOption->count() > 0, options.latest, "update", "FILE");
            options.catalog = state->catalog.Options();
            // --simulate is checked before --wait, so a bad model is the error shown first.
            const std::vector<SimulatedDevice> simulated = state->simulate.Requested();
            if (state->traceOption->count() > 0) options.trace = state->tracePath;
            if (state->waitForOption->count() > 0) options.waitFor = state->waitFor;
            if (state->waitOption->count() > 0) {
              // wait alone means no limit. For --wait=5 both fields are set, to true and 5; for a
              // bare --wait the seconds stay nullopt.
              options.wait = true;
              options.waitSeconds = ParseWaitSeconds(state->waitText);
            }
            // This has to follow the block above, since it reads options.wait, which is false
            // until --wait has been taken over.
            RefuseConflicts(options, state->waitForOption->count() > 0);
            // Opened last, after all refusals, and held until RunUpdate() returns, because the
            // command works on the platform inside it.
            const std::unique_ptr<PlatformSession> session = OpenPlatform(simulated, platforms);
            return RunUpdate(options, io, session->Platform());
          }};
}

// Follows the pattern of AddUpdate(): raw values and option pointers in a State, taken over in the
// closure. The difference is --latest, which takes a model name here and is resolved to a file
// before the station starts.
Subcommand AddStation(CLI::App& app) {
  struct State {
    StationOptions options;
    SimulateOption simulate;
    std::string recordPath;
    int count = 0;
    std::string operatorName;
    std::string lot;
    std::string places;
    CLI::Option* recordOption = nullptr;
    CLI::Option* countOption = nullptr;
    CLI::Option* imageOption = nullptr;
    CLI::Option* latestOption = nullptr;
    // Not part of StationOptions: RunStation() gets only the file that this model led to.
    std::string latestModel;
    CatalogSourceFlags catalog;
    CLI::Option* operatorOption = nullptr;
    CLI::Option* lotOption = nullptr;
    CLI::Option* placesOption = nullptr;
  };
  auto state = std::make_shared<State>();
  CLI::App* station = app.add_subcommand(
      "station",
      "Update every unit that the image fits as soon as it is plugged in, once per plug-in, "
      "several at a time, until Ctrl-C or --count");
  state->imageOption =
      station->add_option("IMAGE", state->options.file, "The image file, read and checked once")
          ->type_name("");
  state->latestOption =
      station
          ->add_option("--latest", state->latestModel,
                       "Instead of IMAGE, the newest image the maker's signed list offers for "
                       "MODEL, fetched once at the start")
          ->type_name("MODEL");
  state->catalog.AddTo(*station);
  station->add_flag("--yes,-y", state->options.yes, "Do not ask for confirmation");
  station->add_flag("--json", state->options.json, "One JSON object per event, one per line");
  state->recordOption = station
                            ->add_option("--record", state->recordPath,
                                         "Append one JSON line per finished unit to FILE, written "
                                         "to the disk as the unit ends")
                            ->type_name("FILE");
  // The parser refuses 0, so "end after no units" cannot be asked for; without the option
  // options.count stays unset and the command line sets no limit.
  state->countOption =
      station->add_option("--count", state->count, "End after N units have finished")
          ->check(WholeNumberIn(1, 1000000))
          ->type_name("N");
  state->operatorOption =
      station->add_option("--operator", state->operatorName, "Name who runs the line in the record")
          ->type_name("NAME");
  state->lotOption = station->add_option("--lot", state->lot, "Name the lot of units in the record")
                         ->type_name("LOT");
  station->add_flag("--scan", state->options.scan,
                    "Ask for each unit's label (a barcode scanner types it) and bind the next "
                    "unit to it; a unit with no label waits");
  station->add_flag("--once", state->options.once,
                    "Leave alone a unit whose serial number or label the --record file says was "
                    "updated");
  state->placesOption = station
                            ->add_option("--places", state->places,
                                         "Name USB places as the line's slots, on the screen "
                                         "and in the record (1-1.2=slot1,1-1.3=slot2)")
                            ->type_name("PLACE=NAME,...");
  state->simulate.AddTo(*station);
  return {station, [state](CliIo& io, const PlatformFactory& platforms) {
            StationOptions& options = state->options;
            // Here --latest is an option with a value, so whether it was given is read from its
            // count and not from a bool as in `update`.
            const bool latest = state->latestOption->count() > 0;
            RequireOneImage(state->imageOption->count() > 0, latest, "station", "IMAGE");
            const std::vector<SimulatedDevice> simulated = state->simulate.Requested();
            if (state->recordOption->count() > 0) options.record = state->recordPath;
            if (state->countOption->count() > 0) options.count = state->count;
            // The text is checked before it is taken over, so a name that cannot go into the
            // record ends the command before the bus is opened. The lot below is handled in the
            // same way.
            if (state->operatorOption->count() > 0) {
              RequireRecordText("--operator", state->operatorName);
              options.operatorName = state->operatorName;
            }
            if (state->lotOption->count() > 0) {
              RequireRecordText("--lot", state->lot);
              options.lot = state->lot;
            }
            if (state->placesOption->count() > 0) options.places = ReadPlaceNames(state->places);
            // This test relies on options.record having been filled further up, so it must stay
            // below that line.
            if (options.once && !options.record) {
              throw CliError(kExitUsage, error_code::kMissingArgument,
                             "--once reads the record to see which units were updated: give "
                             "--record FILE too");
            }
            // The bus is opened before the newest image is looked up: if it cannot be opened, the
            // command ends without asking the maker's list for anything.
            const std::unique_ptr<PlatformSession> session = OpenPlatform(simulated, platforms);
            if (latest) {
              // The path found goes into the same field that IMAGE would have filled, so
              // RunStation() needs no second case. RequireOneImage() has made sure that no IMAGE
              // is overwritten here.
              options.file = LatestFileForModel(state->catalog.Options(), state->latestModel,
                                                options.json, io);
            }
            return RunStation(options, io, session->Platform());
          }};
}

// Works on a file that already exists, so neither --simulate nor a platform is needed. The printed
// summary or CSV is the result, hence the true at the end.
Subcommand AddRecord(CLI::App& app) {
  auto options = std::make_shared<RecordOptions>();
  CLI::App* record = app.add_subcommand(
      "record", "Sum up a station's record: units by outcome, per operator and lot, failures");
  record->add_option("FILE", options->file, "The record (station --record FILE)")
      ->required()
      ->type_name("");
  record->add_flag("--csv", options->csv,
                   "Write the record as CSV instead, one row per unit, for a spreadsheet");
  return {record, [options](CliIo& io, const PlatformFactory&) { return RunRecord(*options, io); },
          true};
}

// One command with two uses: alone it lists or fetches, and with the nested `make` it builds a
// signed list. Both share one State and one closure, which looks at makeCommand to tell them
// apart.
Subcommand AddCatalog(CLI::App& app) {
  struct State {
    CatalogOptions options;
    CatalogMakeOptions make;
    SimulateOption simulate;
    CatalogSourceFlags source;
    std::string fetch;
    // 0 does not stand for "not given": whether a number was given is read from the option's
    // count, so --serial 0 would be passed on as 0.
    std::uint64_t serial = 0;
    CLI::App* makeCommand = nullptr;
  };
  auto state = std::make_shared<State>();
  CLI::App* catalog = app.add_subcommand(
      "catalog",
      "List the firmware the maker offers, from the maker's signed list, and the "
      "present devices each image fits");
  state->source.AddTo(*catalog);
  CLI::Option* fetch = catalog
                           ->add_option("--fetch", state->fetch,
                                        "Download the newest image for MODEL, prove it and keep it")
                           ->type_name("MODEL");
  catalog->add_flag("--json", state->options.json, "One JSON object per line");
  state->simulate.AddTo(*catalog);
  state->makeCommand = catalog->add_subcommand(
      "make", "Make and sign the list of the images in FOLDER (the maker's tool; Linux)");
  // The loop in RunBrelmox() sets this heading for the top-level commands only, so the nested one
  // needs it here.
  state->makeCommand->group("Commands");
  state->makeCommand->add_option("FOLDER", state->make.folder, "The folder of images")
      ->required()
      ->type_name("");
  state->makeCommand->add_option("--key", state->make.key, "The maker's private key (PEM)")
      ->required()
      ->type_name("FILE");
  CLI::Option* serial = state->makeCommand
                            ->add_option("--serial", state->serial,
                                         "The list's number (default: one above the folder's list)")
                            ->type_name("N");
  // None is allowed, so that `catalog` alone works, and at most one. The app itself demands a
  // subcommand, which is already met by `catalog`.
  catalog->require_subcommand(0, 1);
  return {catalog,
          [state, fetch, serial](CliIo& io, const PlatformFactory& platforms) {
            // Making a list returns before the session is opened, so it needs no USB bus. The
            // listing options given before `make` are not read on this path.
            if (state->makeCommand->parsed()) {
              if (serial->count() > 0) state->make.serial = state->serial;
              return RunCatalogMake(state->make, io);
            }
            CatalogOptions& options = state->options;
            options.source = state->source.Options();
            if (fetch->count() > 0) options.fetch = state->fetch;
            // Fetching takes this way too, so the platform is opened even when only one model's
            // image was asked for.
            const std::unique_ptr<PlatformSession> session =
                OpenPlatform(state->simulate.Requested(), platforms);
            return RunCatalog(options, io, session->Platform());
          },
          true};
}

}  // namespace

// Builds the parser, parses, finds the command that was named, then runs it. A parse error is held
// back until that command is known, because how it is reported depends on it. Each CliError and
// std::exception from the last stage becomes a message and an exit code instead of leaving the
// function.
int RunBrelmox(const std::vector<std::string>& args, CliIo& io, const PlatformFactory& platforms) {
  CLI::App app{"Writes new firmware into a flash unit or a wireless flash trigger over USB.",
               "brelmox"};
  // The same syntax on every system: a path such as /tmp/image.dfu is an argument, never a
  // Windows-style option.
  app.allow_windows_style_options(false);
  // The two texts are joined by the compiler, so BRELMOX_VERSION has to be defined as a string
  // literal.
  app.set_version_flag("--version", "brelmox " BRELMOX_VERSION);
  app.require_subcommand(1);
  app.footer(kExitCodeHelp);
  app.formatter(std::make_shared<HelpFormatter>());
  // An option given twice is refused by RequireOneValueEach, in the tool's words, unless both
  // times say the same; the subcommands' options take this from the app.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  // CLI11 hands option defaults and the formatter to a subcommand at the moment it is created, so
  // the settings above must come before these calls. The braces are evaluated from left to right,
  // which makes this also the order of registration.
  const Subcommand subcommands[] = {AddList(app),   AddInfo(app),   AddPack(app),
                                    AddDoctor(app), AddUpdate(app), AddStation(app),
                                    AddRecord(app), AddCatalog(app)};
  for (const Subcommand& subcommand : subcommands) subcommand.command->group("Commands");

  // CLI11's parse() for a vector expects the arguments in reverse order and uses the vector up.
  // Parsing a copy leaves args as given for RefuseEmptyValues() below.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  // Holds the refusal instead of throwing it at once, so that --json is known first and an empty
  // value can be reported ahead of it.
  std::optional<CliError> parseRefusal;
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& error) {
    // CLI11 also signals a request for help or the version by an exception, with exit code 0. The
    // text is caught in string streams so that it goes through TerminalText() before it is shown.
    if (error.get_exit_code() == 0) {  // --help, --version
      std::ostringstream out;
      std::ostringstream err;
      app.exit(error, out, err);
      io.out << TerminalText(out.str(), Newlines::kKeep) << std::flush;
      io.err << TerminalText(err.str(), Newlines::kKeep) << std::flush;
      return kExitSuccess;
    }
    parseRefusal = ParseRefusal(app, error);
  }

  // require_subcommand(1) lets no parse through without one.
  const Subcommand* command = std::find_if(std::begin(subcommands), std::end(subcommands),
                                           [](const Subcommand& s) { return s.command->parsed(); });
  // When the parse failed before a subcommand was reached, command is the end of the array and
  // must not be dereferenced; every use below depends on this flag or on a parse that succeeded.
  const bool named = command != std::end(subcommands);
  // --json counts as soon as the parser has seen it, even in arguments it then refused.
  const CLI::Option* jsonOption = named ? command->command->get_option_no_throw("--json") : nullptr;
  // Commands without --json, such as `pack` and `doctor`, give a null pointer here, and their
  // errors then appear only as text.
  const bool json = jsonOption != nullptr && jsonOption->count() > 0;
  try {
    // "--trace=" takes the next argument as its value: said first, it explains what follows.
    if (named) RefuseEmptyValues(*command->command, args);
    // Past this line the parse is known to have succeeded, so a subcommand was named and the
    // dereferences that follow are valid.
    if (parseRefusal) throw *parseRefusal;
    // Needed because the app's TakeLast policy lets the parser accept an option given twice and
    // keep the last value without a word.
    RequireOneValueEach(*command->command);
    const int code = command->run(io, platforms);
    // Buffered output may meet a full disk only when it is flushed, so the stream is flushed
    // before success is declared. The code is tested first: a run that has already failed keeps
    // its own exit code.
    if (command->printsItsResult && code == kExitSuccess && !io.out.flush()) {
      throw CliError(kExitFailure,
                     "the output could not be written (a full disk, or a reader that went away)");
    }
    return code;
  } catch (const CliError& error) {
    ReportError(error, json, io);
    // This handler stands before the general one, so a CliError keeps the exit code it was thrown
    // with, whether it came from the checks above or from deep inside the command.
    return error.code();
  } catch (const std::exception& error) {
    // Wrapped in a CliError so that an unexpected exception takes the same form, including the
    // JSON object, with the general failure code.
    ReportError(CliError(kExitFailure, error.what()), json, io);
    return kExitFailure;
  }
}

}  // namespace brelmox::cli
