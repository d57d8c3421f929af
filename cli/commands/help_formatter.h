// SPDX-License-Identifier: MIT
#pragma once
// `--help` in the tool's words: a flag that takes an optional value reads "--wait[=SECONDS]"
// (its type name in brackets, not the parser's "--wait{}"), and every text is wrapped to fit
// an 80-column terminal. The parser's "Subcommands" and "Positionals" are "Commands" and
// "Arguments".

#include <CLI/CLI.hpp>
#include <string>

namespace brelmox::cli {

class HelpFormatter final : public CLI::Formatter {
 public:
  HelpFormatter();
  std::string make_option_name(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_desc(const CLI::Option* option) const override;
  std::string make_subcommand(const CLI::App* command) const override;
  std::string make_description(const CLI::App* app) const override;
};

}  // namespace brelmox::cli
