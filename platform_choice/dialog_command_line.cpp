// SPDX-License-Identifier: MIT
#include "platform_choice/dialog_command_line.h"

#include <algorithm>
#include <cstdio>

#include "platform_choice/simulated_model.h"

namespace brelmox {
namespace {

constexpr std::string_view kSimulateOption = "--simulate";

bool Has(std::span<char* const> arguments, std::initializer_list<std::string_view> names) {
  return std::any_of(arguments.begin(), arguments.end(), [&](const char* argument) {
    return std::find(names.begin(), names.end(), std::string_view(argument)) != names.end();
  });
}

}  // namespace

DialogCommandLine ReadDialogCommandLine(std::span<char* const> arguments) {
  DialogCommandLine result;
  if (Has(arguments, {"--help", "-h"})) {
    result.action = DialogCommandLine::Action::kHelp;
    return result;
  }
  if (Has(arguments, {"--version"})) {
    result.action = DialogCommandLine::Action::kVersion;
    return result;
  }
  for (const char* argument : arguments) {
    const std::string_view arg = argument;
    if (arg == kSimulateOption) {
      result.simulateModel = std::string(kDefaultSimulatedModel);
    } else if (arg.starts_with(kSimulateOption) && arg[kSimulateOption.size()] == '=') {
      result.simulateModel = std::string(arg.substr(kSimulateOption.size() + 1));
    } else {
      result.action = DialogCommandLine::Action::kRefused;
      result.refusal = "brelmox-updater: unknown option \"" + std::string(arg) + "\"; try --help";
      return result;
    }
  }
  return result;
}

std::string DialogHelpText() {
  return "Brelmox Updater: writes new firmware into a camera flash unit or a wireless flash "
         "trigger over USB.\n"
         "Usage: brelmox-updater [OPTIONS]\n\n"
         "Options:\n"
         "  -h,--help             Print this help message and exit\n"
         "  --simulate[=MODEL]    Use a simulated device instead of the USB bus, with a sample "
         "image that fits it: a " +
         std::string(kDefaultSimulatedModel) + " flash unit unless MODEL names another (" +
         SimulatedModelChoices() +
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
      std::printf("%.*s\n", static_cast<int>(version.size()), version.data());
      return 0;
    case DialogCommandLine::Action::kRefused:
      std::fprintf(stderr, "%s\n", commandLine.refusal.c_str());
      return kRefusedExitCode;
  }
  return std::nullopt;
}

}  // namespace brelmox
