// SPDX-License-Identifier: MIT
#include "cli/commands/parse_errors.h"

#include <string>
#include <vector>

namespace brelmox::cli {

namespace {

// The subcommand the arguments named, if any.
const CLI::App* ChosenCommand(const CLI::App& app) {
  // The empty filter makes CLI11 return every declared subcommand, not just the parsed ones, so
  // parsed() must pick the one that was used.
  for (const CLI::App* command : app.get_subcommands({})) {
    if (command->parsed()) return command;
  }
  return nullptr;
}

std::string CommandNames(const CLI::App& app) {
  std::string names;
  for (const CLI::App* command : app.get_subcommands({})) {
    names += (names.empty() ? "" : ", ") + command->get_name();
  }
  return names;
}

// The option an error's message starts with ("--trace: ..."), if it names one of the command's.
const CLI::Option* NamedOption(const CLI::App& command, const std::string& message) {
  const std::size_t colon = message.find(':');
  // Without a colon there is no name to look up. Text before a colon that is no option of the
  // command also ends in null, so callers must handle null.
  if (colon == std::string::npos) return nullptr;
  return command.get_option_no_throw(message.substr(0, colon));
}

std::string Quoted(const std::string& text) {
  return '"' + text + '"';
}

}  // namespace

// The case without a command comes first because every later text names the command. After that
// the error's dynamic type picks the code and words; a type not tested for, or an argument
// mismatch whose option cannot be identified, falls through to the general kUsage refusal with the
// parser's own message.
CliError ParseRefusal(const CLI::App& app, const CLI::ParseError& error) {
  const CLI::App* command = ChosenCommand(app);
  const std::string message = error.what();
  if (command == nullptr) {
    // Words the parser could not place tell a wrong command from a missing one: none left means
    // that nothing was named.
    const std::vector<std::string> words = app.remaining();
    const std::string choices = "choose one of " + CommandNames(app) + " (see brelmox --help)";
    if (words.empty()) {
      return {kExitUsage, error_code::kMissingArgument, "no command given; " + choices};
    }
    const bool option = words.front().starts_with('-');
    return {kExitUsage, error_code::kUnexpectedArgument,
            (option ? "unknown option " : "unknown command ") + Quoted(words.front()) + "; first " +
                choices};
  }
  const std::string name = command->get_name();
  const std::string seeHelp = " (see brelmox " + name + " --help)";
  if (dynamic_cast<const CLI::ValidationError*>(&error) != nullptr ||
      dynamic_cast<const CLI::ConversionError*>(&error) != nullptr) {
    // Our own checks' words, after the option's name.
    return {kExitUsage, error_code::kBadValue, message};
  }
  if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
    // The leftovers are asked of the subcommand, not of the whole tool. The empty case is guarded
    // because front() on an empty vector is undefined.
    const std::vector<std::string> words = command->remaining();
    const std::string word = words.empty() ? std::string() : words.front();
    return {kExitUsage, error_code::kUnexpectedArgument,
            name + ": " + (word.starts_with('-') ? "unknown option " : "one argument too many, ") +
                Quoted(word) + seeHelp};
  }
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr) {
    // The lookup yields the option's type name, which tells the user what kind of value is wanted.
    if (const CLI::Option* option = NamedOption(*command, message)) {
      return {kExitUsage, error_code::kMissingArgument,
              option->get_name() + " needs a value, " + option->get_type_name() + seeHelp};
    }
  }
  if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
    return {kExitUsage, error_code::kMissingArgument, name + ": " + message + seeHelp};
  }
  return {kExitUsage, error_code::kUsage, name + ": " + message + seeHelp};
}

}  // namespace brelmox::cli
