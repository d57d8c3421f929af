// SPDX-License-Identifier: MIT
#include "platform_choice/dialog_command_line.h"

#include <cstdio>
#include <utility>
#include <vector>

#include "platform_choice/simulated_model.h"

namespace brelmox {
namespace {

// Turns the dialog's arguments into one DialogCommandLine and answers those that open no window.
// ReadDialogCommandLine first sorts the words into options, files and the first unknown word, and
// decides only after the last one, so --help still wins when it follows a bad option.
// AnswerWithoutWindow then acts on the result: it prints and gives an exit code, or returns
// nullopt when the window is to open. A --simulate value is judged by the same parsers that later
// build the device.
constexpr std::string_view kSimulateOption = "--simulate";
constexpr std::string_view kProgram = "brelmox-updater: ";

// The toolkit's option that `word` is, if any. The toolkit takes "--name" as "-name", and a
// value after '=' in the same word.
const ToolkitOption* FindToolkitOption(std::string_view word,
                                       std::span<const ToolkitOption> toolkitOptions) {
  // Toolkit names are listed with one dash, so "--style=x" is looked up as "-style".
  if (word.starts_with("--")) word.remove_prefix(1);
  const std::string_view name = word.substr(0, word.find('='));
  const bool inlineValue = name.size() < word.size();
  for (const ToolkitOption& option : toolkitOptions) {
    // A value after '=' matches only an option that takes one: where "-reverse" takes none,
    // "-reverse=1" finds nothing here and is refused as unknown.
    if (option.name == name && (option.takesValue || !inlineValue)) return &option;
  }
  return nullptr;
}

std::string Quoted(std::string_view word) {
  return '"' + std::string(word) + '"';
}

// Why a --simulate value names no single device; empty when it names one.
std::string SimulateRefusal(std::string_view value) {
  if (ParseSimulatedDevice(value)) return {};
  const std::string prefix = std::string(kProgram) + "--simulate: ";
  if (value.find(',') != std::string_view::npos) {
    // Tested before '@', so "KV874C,trigger@5" is refused for naming two devices and not for its
    // time.
    return prefix + "one device only, not " + Quoted(value);
  }
  // A window's device is there from the start: it is never plugged in later.
  if (value.find('@') != std::string_view::npos) {
    return prefix + "the device is there from the start, without @SECONDS: not " + Quoted(value);
  }
  // With no comma and no '@' in the value, the parse above can only have failed on the model or
  // the fault, so this refusal is never empty.
  return prefix + ReadSimulatedDevices(value).refusal;
}

}  // namespace

DialogCommandLine ReadDialogCommandLine(std::span<char* const> arguments,
                                        std::span<const ToolkitOption> toolkitOptions) {
  DialogCommandLine result;
  bool help = false;
  bool version = false;
  bool onlyFiles = false;  // after "--"
  std::optional<std::string_view> unknown;
  std::vector<std::string_view> files;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view arg = arguments[i];
    if (onlyFiles || !arg.starts_with('-')) {
      files.push_back(arg);
    } else if (arg == "--") {
      onlyFiles = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (arg == kSimulateOption) {
      // A model has to be joined with '=': in "--simulate trigger" the second word is a FILE. A
      // later --simulate replaces an earlier one.
      result.simulateModel = std::string(kDefaultSimulatedModel);
    } else if (arg.starts_with(kSimulateOption) && arg[kSimulateOption.size()] == '=') {
      // The index in the test above stays in range because the bare option was matched before it,
      // so the word is longer here.
      result.simulateModel = std::string(arg.substr(kSimulateOption.size() + 1));
    } else if (const ToolkitOption* option = FindToolkitOption(arg, toolkitOptions)) {
      // The value is skipped with its option; otherwise "-style fusion" would leave "fusion"
      // behind as a FILE.
      if (option->takesValue && arg.find('=') == std::string_view::npos) ++i;
    } else if (!unknown) {
      unknown = arg;
    }
  }

  using Action = DialogCommandLine::Action;
  // One reason is reported at most: an unknown option, then a bad --simulate value, then a second
  // file. imagePath is filled only when none of them applies.
  if (help || version) {
    result.action = help ? Action::kHelp : Action::kVersion;
  } else if (unknown) {
    result.action = Action::kRefused;
    result.refusal = std::string(kProgram) + "unknown option " + Quoted(*unknown) + "; try --help";
  } else if (std::string refusal =
                 result.simulateModel ? SimulateRefusal(*result.simulateModel) : std::string();
             !refusal.empty()) {
    result.action = Action::kRefused;
    result.refusal = std::move(refusal);
  } else if (files.size() > 1) {
    result.action = Action::kRefused;
    result.refusal = std::string(kProgram) + "one firmware file at most, not " + Quoted(files[0]) +
                     " and " + Quoted(files[1]) + "; try --help";
  } else if (files.size() == 1) {
    result.imagePath = std::string(files[0]);
  }
  return result;
}

std::string DialogHelpText() {
  return "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash "
         "trigger over USB.\n"
         "Usage: brelmox-updater [OPTIONS] [FILE]\n\n"
         "FILE is a firmware image file to choose at once, as if picked with Browse.\n\n"
         "Options:\n"
         "  -h,--help             Print this help message and exit\n"
         "  --simulate[=MODEL[:FAULT]]\n"
         "                        Use a simulated device instead of the USB bus, with a sample "
         "image that fits it: a " +
         std::string(kDefaultSimulatedModel) + " flash unit unless MODEL names another (" +
         SimulatedModelChoices() + "); FAULT makes it fail mid-way (" + SimulatedFaultChoices() +
         ")\n"
         "  --version             Display program version information and exit\n";
}

std::optional<int> AnswerWithoutWindow(const DialogCommandLine& commandLine,
                                       std::string_view version) {
  switch (commandLine.action) {
    case DialogCommandLine::Action::kRun:
      return std::nullopt;
    case DialogCommandLine::Action::kHelp:
      std::fputs(DialogHelpText().c_str(), stdout);
      return 0;
    case DialogCommandLine::Action::kVersion:
      // The precision bounds the print, since a string_view need not end in a zero byte.
      std::printf("%.*s\n", static_cast<int>(version.size()), version.data());
      return 0;
    case DialogCommandLine::Action::kRefused:
      std::fprintf(stderr, "%s\n", commandLine.refusal.c_str());
      return kRefusedExitCode;
  }
  return std::nullopt;
}

}  // namespace brelmox
