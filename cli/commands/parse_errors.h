// SPDX-License-Identifier: MIT
#pragma once
// The parser's refusals in the tool's words: what is wrong, naming the command and the option
// or word, and where to read more; with the stable code of its JSON line.

#include <CLI/CLI.hpp>

#include "cli/text/cli_error.h"

namespace brelmox::cli {

// The refusal of the arguments that `app` (the whole tool) parsed, as the error RunBrelmox
// reports. Not for the parser's answers to --help and --version.
CliError ParseRefusal(const CLI::App& app, const CLI::ParseError& error);

}  // namespace brelmox::cli
