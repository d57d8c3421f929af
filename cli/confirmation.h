// SPDX-License-Identifier: MIT
#pragma once
// The questions `update` asks on a terminal: whether to write, and whether to stop after
// Ctrl-C. Answers are read without blocking, so Ctrl-C and the update go on meanwhile.

#include <string>

#include "cli/answer_poller.h"
#include "cli/cli_io.h"
#include "cli/commands.h"

namespace brelmox::cli {

bool IsYes(std::string answer);

// Throws CliError(kExitUsage) when the tool would have to ask but has no terminal to ask on.
void RequireAnswerableQuestion(const UpdateOptions& options, const CliIo& io);

// Asks `question` on standard error and waits for the answer. Throws CliError when it is not
// yes (kExitFailure) or Ctrl-C comes first (kExitInterrupted); nothing has been written then.
void AskConfirmation(const std::string& question, CliIo& io, AnswerPoller& answers);

// The question after the first Ctrl-C of an update.
void AskToStop(CliIo& io);

}  // namespace brelmox::cli
