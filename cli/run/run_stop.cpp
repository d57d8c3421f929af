// SPDX-License-Identifier: MIT
#include "cli/run/run_stop.h"

#include <algorithm>
#include <cctype>
#include <ostream>

#include "cli/text/cli_error.h"

namespace brelmox::cli {

// Turns typed answers, Ctrl-C and the stop signal into one decision: go on, ask or stop. Ask,
// Confirm and ThrowIfStopped leave by throwing, while Poll and EndsIdle return their verdict to a
// loop that calls them again and again. Both groups read lines from the same answers_, and asking_
// records that the next line belongs to the stop question.
bool IsYes(std::string answer) {
  // tolower is undefined for negative values, hence the unsigned char parameter.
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

void RunStop::ThrowIfStopped() {
  if (TakeInterrupts() > 0 || Signalled()) {
    throw CliError(kExitInterrupted, "interrupted; nothing was written");
  }
}

std::string RunStop::Ask(const std::string& question) {
  io_.err << question << std::flush;
  // An empty line is an answer too, and Confirm takes it as a no.
  std::optional<std::string> answer;
  while (!(answer = answers_.Poll(std::chrono::milliseconds(50)))) ThrowIfStopped();
  return *answer;
}

void RunStop::Confirm(const std::string& question) {
  if (!IsYes(Ask(question))) {
    throw CliError(kExitFailure, error_code::kNotConfirmed, "not confirmed; nothing was written");
  }
}

RunStop::Step RunStop::Poll(const Note& note) {
  if (Signalled()) return Step::kStop;
  // The answer comes before new interrupts: after a no, a Ctrl-C taken in the same turn asks
  // afresh instead of stopping.
  if (asking_) {
    if (const std::optional<std::string> answer = answers_.Poll()) {
      asking_ = false;
      if (IsYes(*answer)) return Step::kStop;
      note("Going on with the update.");
    }
  }
  if (TakeInterrupts() == 0) return Step::kNone;
  if (!io_.inIsTerminal || asking_) return Step::kStop;
  asking_ = true;
  if (!running_.empty()) io_.err << "\nBeing updated: " << running_ << '.';
  io_.err << "\nStopping now leaves the device with an incomplete image: it will need a new "
             "update before it works.\nStop the update? [y/N] (Ctrl-C again stops) "
          << std::flush;
  return Step::kAsked;
}

std::optional<std::string> RunStop::TypedLine() {
  // Taking the line here would steal the answer Poll waits for.
  if (asking_) return std::nullopt;
  return answers_.Poll();
}

bool RunStop::EndsIdle(const Note& note) {
  // Nothing is being written: Ctrl-C ends the run without asking.
  if (TakeInterrupts() > 0 || Signalled()) return true;
  return Poll(note) == Step::kStop;
}

}  // namespace brelmox::cli
