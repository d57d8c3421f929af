// SPDX-License-Identifier: MIT
#pragma once
// How a run asks its questions and learns that it is to stop, the same for `update`, `update
// --all` and `station`: whether to write (asked before anything is written), and, while units are
// being written, Ctrl-C and its question, the stop signals, and a reader of the output that went
// away. Answers are read without blocking, so Ctrl-C and the updates go on meanwhile.

#include <functional>
#include <string>

#include "cli/system/answer_poller.h"
#include "cli/system/cli_io.h"

namespace brelmox::cli {

bool IsYes(std::string answer);

// Throws CliError(kExitUsage) when the tool would have to ask (no --yes) but has no terminal to
// ask on; `what` completes "add --yes to ...".
void RequireAnswerableQuestion(bool yes, const std::string& what, const CliIo& io);

class RunStop {
 public:
  enum class Step { kNone, kAsked, kStop };
  // Tells the user something in the run's own output ("Going on with the update.").
  using Note = std::function<void(const std::string&)>;

  explicit RunStop(CliIo& io) : io_(io), answers_(io.inFd) {}

  // Before anything is written. Ask: asks `question` on standard error and returns the answer
  // line. Confirm: throws CliError unless the answer is yes (kExitFailure). Both, and
  // ThrowIfStopped, throw CliError(kExitInterrupted) on Ctrl-C or a stop signal.
  std::string Ask(const std::string& question);
  void Confirm(const std::string& question);
  void ThrowIfStopped();

  // The units being written now, named in the stop question; empty: it names none.
  void SetRunning(std::string names) { running_ = std::move(names); }
  // One turn of the loop while units are being written. On a terminal the first Ctrl-C asks
  // whether to stop (kAsked); a yes or a second Ctrl-C stops, a no goes on (`note` says so).
  // Without a terminal the first Ctrl-C stops. A stop signal stops at once.
  Step Poll(const Note& note);
  // One turn of the loop while no unit is being written: whether the run is to end now (Ctrl-C,
  // a stop signal, or a yes to a question asked while the last unit ran).
  bool EndsIdle(const Note& note);
  // A line typed while no question waits for its answer (a scanned label); nullopt when no whole
  // line has arrived, "" for an empty one or at the end of the input.
  std::optional<std::string> TypedLine();
  // The question is on the screen, waiting for its answer: redraws leave it alone meanwhile.
  bool Asking() const { return asking_; }
  // Standard output failed (its reader went away, `| head`): nobody sees what the run prints.
  bool OutputGone() const { return io_.out.fail(); }

 private:
  bool Signalled() const { return io_.interrupt != nullptr && io_.interrupt->Stopped(); }
  int TakeInterrupts() { return io_.interrupt != nullptr ? io_.interrupt->Take() : 0; }

  CliIo& io_;
  AnswerPoller answers_;
  bool asking_ = false;
  std::string running_;
};

}  // namespace brelmox::cli
