// SPDX-License-Identifier: MIT
#pragma once
// The whole command-line tool as a function, so that tests run it without a process: parses
// the arguments (without the program name), runs the subcommand and returns the exit code.

#include <string>
#include <vector>

#include "cli/devices/platform_session.h"
#include "cli/system/cli_io.h"

namespace brelmox::cli {

int RunBrelmox(const std::vector<std::string>& args, CliIo& io, const PlatformFactory& platforms);

}  // namespace brelmox::cli
