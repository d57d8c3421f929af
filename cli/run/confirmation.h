// SPDX-License-Identifier: MIT
#pragma once
// The questions `update` asks on a terminal: whether to write, and whether to stop after
// Ctrl-C. Answers are read without blocking, so Ctrl-C and the update go on meanwhile.

#include <optional>
#include <string>

#include "cli/commands/commands.h"
#include "cli/system/answer_poller.h"
#include "cli/system/cli_io.h"

namespace brelmox::cli {

bool IsYes(std::string answer);

// Throws CliError(kExitUsage) when the tool would have to ask (no --yes) but has no terminal to
// ask on; `what` completes "add --yes to ...".
void RequireAnswerableQuestion(bool yes, const std::string& what, const CliIo& io);

// Asks `question` on standard error and waits for the answer. Throws CliError when it is not
// yes (kExitFailure) or Ctrl-C comes first (kExitInterrupted); nothing has been written then.
void AskConfirmation(const std::string& question, CliIo& io, AnswerPoller& answers);

// Throws CliError(kExitInterrupted) when Ctrl-C came before anything was written.
void ThrowIfInterruptedBeforeWriting(CliIo& io);

// Ctrl-C while an update runs. On a terminal the first asks whether to stop; a yes or a second
// Ctrl-C stops, a no goes on. Without a terminal the first Ctrl-C stops.
class StopQuestion {
 public:
  enum class Step { kNone, kAsked, kStop };
  StopQuestion(CliIo& io, AnswerPoller& answers) : io_(io), answers_(answers) {}

  // The devices being updated now, named in the question; empty: the question names none.
  void SetRunning(std::string names) { running_ = std::move(names); }

  // One turn of the tool's loop: looks at the answer and at Ctrl-C. `note` tells the user that
  // the update goes on after a no.
  template <typename Note>
  Step Poll(Note&& note) {
    if (asking_) {
      if (const std::optional<std::string> answer = answers_.Poll()) {
        asking_ = false;
        if (IsYes(*answer)) return Step::kStop;
        note("Going on with the update.");
      }
    }
    return TakeInterrupt();
  }

 private:
  Step TakeInterrupt();

  CliIo& io_;
  AnswerPoller& answers_;
  bool asking_ = false;
  std::string running_;
};

}  // namespace brelmox::cli
