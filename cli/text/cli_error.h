// SPDX-License-Identifier: MIT
#pragma once
// An error that ends a command: its plain-words message (naming the file or device) and the
// exit code it ends the program with. RunBrelmox prints it to stderr, or as a JSON object with
// --json.

#include <stdexcept>
#include <string>

#include "cli/text/exit_codes.h"

namespace brelmox::cli {

class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

}  // namespace brelmox::cli
