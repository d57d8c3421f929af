// SPDX-License-Identifier: MIT
#include "cli/commands/option_checks.h"

#include <algorithm>
#include <charconv>

#include "cli/text/cli_error.h"
#include "platform_choice/simulated_model.h"

namespace brelmox::cli {

namespace {

// Option values are checked in two ways. WholeNumberIn and OneOf build validators that see the
// text of one value and return an empty string to accept it, or the words of the refusal.
// RequireOneValueEach and RefuseEmptyValues look at a whole command and throw a usage error at the
// first offence. The former needs a command that has been parsed, since it compares stored
// results; the latter reads the raw arguments, where "--name=" can still be told from a bare
// "--name".
std::string Quoted(const std::string& text) {
  return '"' + text + '"';
}

}  // namespace

CLI::Validator WholeNumberIn(int lowest, int highest) {
  const std::string range = std::to_string(lowest) + " to " + std::to_string(highest);
  return CLI::Validator(
      [lowest, highest, range](const std::string& text) -> std::string {
        int value = 0;
        const char* end = text.data() + text.size();
        // from_chars skips no blanks, takes no plus sign and reports overflow as an error. It also
        // stops quietly at the first foreign character, hence the test of stop against end: "12x"
        // yields 12 but is refused.
        const auto [stop, error] = std::from_chars(text.data(), end, value);
        if (error == std::errc() && stop == end && value >= lowest && value <= highest) return {};
        return Quoted(text) + " is not a whole number from " + range;
      },
      "");
}

CLI::Validator OneOf(const std::vector<std::string>& choices) {
  std::string listed;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // The last choice is joined with " or ", the others with commas: a, b, c gives "a, b or c",
    // and a single choice stands alone.
    listed += (i == 0 ? "" : i + 1 == choices.size() ? " or " : ", ") + choices[i];
  }
  return CLI::Validator(
      [choices, listed](const std::string& text) -> std::string {
        if (std::find(choices.begin(), choices.end(), text) != choices.end()) return {};
        return Quoted(text) + " is none of " + listed;
      },
      "");
}

void RequireOneValueEach(const CLI::App& command) {
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_multi_option_policy() == CLI::MultiOptionPolicy::TakeAll) continue;
    const std::vector<std::string>& values = option->results();
    // Comparing with the first value is enough to find a difference, and repeating the same value
    // passes. For an option not given the list is empty, so front() is never reached.
    const auto other = std::find_if(values.begin(), values.end(),
                                    [&](const std::string& v) { return v != values.front(); });
    if (other == values.end()) continue;
    // A flag such as --wait may be given once bare and once with a value.
    const auto shown = [](const std::string& value) {
      return value.empty() ? std::string("none") : Quoted(value);
    };
    throw CliError(kExitUsage, error_code::kRepeatedOption,
                   option->get_name() + " is given twice with different values: " +
                       shown(values.front()) + " and " + shown(*other) + "; give it once");
  }
}

void RefuseEmptyValues(const CLI::App& command, const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg == "--") return;  // only files follow
    if (!arg.starts_with("--") || !arg.ends_with('=')) continue;
    const std::string name = arg.substr(0, arg.size() - 1);
    const CLI::Option* option = command.get_option_no_throw(name);
    if (option == nullptr) continue;  // the parser has refused what it does not know
    // A flag whose value may be left out means something else without one: say what.
    const std::string alone =
        option->get_expected_max() != 0
            ? std::string()
            : "; give " + name + " alone for " +
                  (name == "--simulate" ? "a " + std::string(kDefaultSimulatedModel) + " flash unit"
                                        : std::string("no limit"));
    throw CliError(kExitUsage, error_code::kBadValue,
                   name + ": " + Quoted(arg) + " gives no value after the '='" + alone);
  }
}

}  // namespace brelmox::cli
