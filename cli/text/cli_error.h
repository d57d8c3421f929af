// SPDX-License-Identifier: MIT
#pragma once
// An error that ends a command: its plain-words message (naming the file or device), the exit
// code it ends the program with, and the stable code its JSON line carries. RunBrelmox prints
// it to stderr, and also as a JSON object with --json.

#include <stdexcept>
#include <string>

#include "cli/text/exit_codes.h"
#include "cli/text/json_codes.h"

namespace brelmox::cli {

class CliError : public std::runtime_error {
 public:
  CliError(ExitCode code, ErrorCode jsonCode, const std::string& message)
      : std::runtime_error(message), code_(code), jsonCode_(jsonCode) {}
  // An error whose JSON code is the generic one of its exit code.
  CliError(ExitCode code, const std::string& message)
      : CliError(code, GenericErrorCode(code), message) {}
  ExitCode code() const { return code_; }
  ErrorCode jsonCode() const { return jsonCode_; }

 private:
  ExitCode code_;
  ErrorCode jsonCode_;
};

}  // namespace brelmox::cli
