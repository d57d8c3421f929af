// SPDX-License-Identifier: MIT
#include "cli/commands/help_formatter.h"

#include <sstream>

namespace brelmox::cli {

namespace {

constexpr std::size_t kHelpWidth = 80;
// The left column: an option's name and value; its description starts after it.
constexpr std::size_t kNameColumn = 26;

// The text broken at spaces into lines of at most `width` characters (a longer word stands
// alone on its line).
std::string Wrapped(const std::string& text, std::size_t width) {
  std::istringstream words(text);
  std::string wrapped;
  std::size_t lineLength = 0;
  for (std::string word; words >> word;) {
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      wrapped += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      wrapped += ' ';
      ++lineLength;
    }
    wrapped += word;
    lineLength += word.size();
  }
  return wrapped;
}

}  // namespace

HelpFormatter::HelpFormatter() {
  column_width(kNameColumn);
  label("SUBCOMMAND", "COMMAND");
  label("Positionals", "Arguments");
}

std::string HelpFormatter::make_option_name(const CLI::Option* option, bool positional) const {
  std::string name = CLI::Formatter::make_option_name(option, positional);
  // The parser names a flag with an optional value by its value for a bare flag, in braces.
  const std::size_t brace = name.find('{');
  if (brace != std::string::npos) {
    name = name.substr(0, brace) + "[=" + option->get_type_name() + "]" +
           name.substr(name.find('}', brace) + 1);
  }
  return name;
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  // A flag's value, if it takes one, stands in its name.
  return option->get_expected_max() == 0 ? std::string() : CLI::Formatter::make_option_opts(option);
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
  return Wrapped(option->get_description(), kHelpWidth - kNameColumn);
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
  std::ostringstream out;
  CLI::detail::format_help(out, command->get_display_name(true),
                           Wrapped(command->get_description(), kHelpWidth - kNameColumn),
                           kNameColumn);
  return out.str();
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  const std::string description = app->get_description();
  return description.empty() ? std::string() : Wrapped(description, kHelpWidth) + "\n";
}

}  // namespace brelmox::cli
