// SPDX-License-Identifier: MIT
#include "cli/files/output_path.h"

#include <filesystem>
#include <fstream>

#include "cli/text/cli_error.h"
#include "image/file_name.h"

namespace brelmox::cli {

namespace {

std::string_view KindText(PathKind kind) {
  switch (kind) {
    case PathKind::kFolder:
      return "a folder";
    case PathKind::kFifo:
      return "a FIFO";
    case PathKind::kSocket:
      return "a socket";
    case PathKind::kDevice:
      return "a device";
    default:
      return "not a regular file";
  }
}

std::string FolderOf(const std::string& path) {
  const std::string folder = PathOfFileName(path).parent_path().string();
  return folder.empty() ? "." : folder;
}

}  // namespace

void RequireOutputFolder(const std::string& path) {
  const std::string folder = FolderOf(path);
  if (FactsOfPath(folder).kind != PathKind::kFolder) {
    throw CliError(kExitFailure, path + ": no such folder as " + folder);
  }
  if (const auto why = WhyFolderUnwritable(folder)) {
    throw CliError(kExitFailure, path + ": cannot be made in its folder (" + *why + ")");
  }
}

CheckedOutput::CheckedOutput(std::string path, OutputRule rule,
                             const std::vector<NamedInput>& inputs)
    : path_(std::move(path)), rule_(std::move(rule)) {
  for (const NamedInput& input : inputs) {
    // An input that is not there is the input's own error, told by what reads it.
    const PathFacts facts = FactsOfPath(input.path);
    if (facts.kind == PathKind::kRegular) {
      inputs_.push_back({std::string(input.role), input.path, facts.identity});
    }
  }
  const PathFacts facts = FactsOfPath(path_);
  if (std::optional<std::string> refusal = WhyRefused(facts)) {
    throw CliError(kExitFailure, path_ + ": " + *refusal);
  }
  if (facts.kind == PathKind::kMissing) {
    RequireOutputFolder(path_);
    return;
  }
  // A regular file, the only other kind WhyRefused lets through.
  if (rule_.mode == OutputFile::Mode::kReplace) {
    if (!rule_.force) {
      throw CliError(kExitFailure, path_ + ": already exists (add --force to overwrite it)");
    }
    return;
  }
  if (facts.size == 0) return;
  std::ifstream existing(PathOfFileName(path_), std::ios::binary);
  if (!existing) throw CliError(kExitFailure, path_ + ": cannot be read to see what it holds");
  if (!rule_.isOwn(existing)) {
    throw CliError(kExitFailure, path_ + ": already exists and is not " + std::string(rule_.what) +
                                     " of an earlier run; name a new file or an earlier record");
  }
}

std::optional<std::string> CheckedOutput::WhyRefused(const PathFacts& facts) const {
  const std::string what(rule_.what);
  switch (facts.kind) {
    case PathKind::kMissing:
      return std::nullopt;
    case PathKind::kNoFolder:
      return "no such folder as " + FolderOf(path_);
    case PathKind::kRegular:
      break;
    default:
      if (!facts.error.empty()) return "cannot be looked at (" + facts.error + ")";
      return std::string(KindText(facts.kind)) + "; " + what +
             " is written only into a regular file";
  }
  for (const Input& input : inputs_) {
    if (input.identity == facts.identity) {
      return "the same file as " + input.role + " " + input.path + "; " + what +
             " needs a file of its own";
    }
  }
  if (facts.readOnly) return "read-only; " + what + " is not written into it";
  return std::nullopt;
}

std::optional<std::string> CheckedOutput::Open(OutputFile& file) const {
  const bool mayExist = rule_.mode == OutputFile::Mode::kAppend || rule_.force;
  if (std::optional<std::string> why = file.Open(path_, rule_.mode, mayExist)) return why;
  std::optional<std::string> failure = WhyRefused(file.Facts());
  if (!failure && !file.Created() && rule_.mode == OutputFile::Mode::kReplace) {
    failure = file.Truncate();
  }
  if (!failure && file.Created() && rule_.mode == OutputFile::Mode::kAppend) {
    if (const auto why = SyncFolderOf(path_)) failure = "its folder is not on the disk: " + *why;
  }
  if (failure) file.Close();
  return failure;
}

}  // namespace brelmox::cli
