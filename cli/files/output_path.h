// SPDX-License-Identifier: MIT
#pragma once
// Every file the tool writes is named by the user as an output, and is checked before anything
// is written (before the question, before any device is opened): never the same file as an
// input (by identity, so through links and other spellings too), never an existing file that
// is not the option's own without --force, never a FIFO, socket, device or folder. The file is
// made only when the run has something to put in it, and checked again once it is open, so a
// swap since the check is caught.

#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/files/file_system.h"

namespace brelmox::cli {

struct OutputRule {
  std::string_view what{};  // the output in messages: "the trace"
  OutputFile::Mode mode = OutputFile::Mode::kReplace;
  // kReplace: an existing file may be replaced (--force).
  bool force = false;
  // kAppend: whether a non-empty existing file is already this output's own, to be appended to.
  std::function<bool(std::istream&)> isOwn = nullptr;
};

// A file the command reads, and what messages call it ("the image").
struct NamedInput {
  std::string_view role;
  std::string path;
};

// Throws CliError(kExitFailure) when the folder that a file at `path` would go in is missing or
// takes no new file: what can be checked while the file's own name is not known yet.
void RequireOutputFolder(const std::string& path);

class CheckedOutput {
 public:
  // Throws CliError(kExitFailure) naming `path` and why it may not be written. Makes nothing.
  CheckedOutput(std::string path, OutputRule rule, const std::vector<NamedInput>& inputs);

  const std::string& Path() const { return path_; }

  // Opens the file for writing, making it when missing (and syncing its folder, for kAppend),
  // emptying it for kReplace; checks the opened file again. Returns why it cannot, in plain
  // words, with `file` then closed.
  std::optional<std::string> Open(OutputFile& file) const;

 private:
  struct Input {
    std::string role;
    std::string path;
    FileIdentity identity;
  };
  // Why a file with these facts may not be written; nullopt when it may.
  std::optional<std::string> WhyRefused(const PathFacts& facts) const;

  std::string path_;
  OutputRule rule_;
  std::vector<Input> inputs_;
};

}  // namespace brelmox::cli
