// SPDX-License-Identifier: MIT
#pragma once
// How one device's update ended: for people, the status text that ended it and what went
// wrong; for scripts, its exit code and a stable code that stays when the words change.

#include <string>
#include <string_view>

#include "cli/text/exit_codes.h"
#include "cli/text/json_codes.h"

namespace brelmox::cli {

struct UpdateEnd {
  ExitCode code = kExitSuccess;
  std::string status;   // the status text that ended it ("Updated successfully.", "Time out.")
  std::string message;  // for a failure: what went wrong, in plain words
  // What it ended with, where that is more than its exit code says ("time-out").
  std::string_view outcome;
  bool success() const { return code == kExitSuccess; }
  // The end's code in the JSON lines and the record.
  std::string_view Code() const { return outcome.empty() ? GenericErrorCode(code).text : outcome; }
};

}  // namespace brelmox::cli
