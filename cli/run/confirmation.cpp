// SPDX-License-Identifier: MIT
#include "cli/run/confirmation.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/text/cli_error.h"

namespace brelmox::cli {

bool IsYes(std::string answer) {
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes";
}

void RequireAnswerableQuestion(bool yes, const std::string& what, const CliIo& io) {
  if (!yes && !io.inIsTerminal) {
    throw CliError(kExitUsage, error_code::kNoTerminal,
                   "no terminal to ask for confirmation; add --yes to " + what);
  }
}

void ThrowIfInterruptedBeforeWriting(CliIo& io) {
  if (io.interrupt != nullptr && io.interrupt->Take() > 0) {
    throw CliError(kExitInterrupted, "interrupted; nothing was written");
  }
}

void AskConfirmation(const std::string& question, CliIo& io, AnswerPoller& answers) {
  io.err << question << std::flush;
  std::optional<std::string> answer;
  while (!(answer = answers.Poll(std::chrono::milliseconds(50)))) {
    ThrowIfInterruptedBeforeWriting(io);
  }
  if (!IsYes(*answer)) {
    throw CliError(kExitFailure, error_code::kNotConfirmed, "not confirmed; nothing was written");
  }
}

StopQuestion::Step StopQuestion::TakeInterrupt() {
  if (io_.interrupt == nullptr || io_.interrupt->Take() == 0) return Step::kNone;
  if (!io_.inIsTerminal || asking_) return Step::kStop;
  asking_ = true;
  if (!running_.empty()) io_.err << "\nBeing updated: " << running_ << '.';
  io_.err << "\nStopping now leaves the device with an incomplete image: it will need a new "
             "update before it works.\nStop the update? [y/N] (Ctrl-C again stops) "
          << std::flush;
  return Step::kAsked;
}

}  // namespace brelmox::cli
