// SPDX-License-Identifier: MIT
#pragma once
// The checks of option values that the parser runs, refusing in the tool's words, and the one
// rule for an option given more than once.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace brelmox::cli {

// A whole number from `lowest` to `highest`.
CLI::Validator WholeNumberIn(int lowest, int highest);

// One of `choices`, which the refusal lists.
CLI::Validator OneOf(const std::vector<std::string>& choices);

// Throws CliError(kExitUsage) when an option of `command` was given more than once with
// different values; --device, each of which names one more device, is the exception.
void RequireOneValueEach(const CLI::App& command);

// Throws CliError(kExitUsage) for an option of `command` given as "--name=" with nothing after
// the '=' (the parser would take "--simulate=" as the bare --simulate, "--trace=" as no file);
// `args` are the program's arguments.
void RefuseEmptyValues(const CLI::App& command, const std::vector<std::string>& args);

}  // namespace brelmox::cli
