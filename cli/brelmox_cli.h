// SPDX-License-Identifier: MIT
#pragma once
// The whole command-line tool as a function, so that tests run it without a process: parses
// the arguments (without the program name), runs the subcommand and returns the exit code.

#include <string>
#include <vector>

#include "cli/cli_io.h"
#include "cli/platform_session.h"

namespace brelmox::cli {

int RunBrelmox(const std::vector<std::string>& args, CliIo& io, const PlatformFactory& platforms);

}  // namespace brelmox::cli
