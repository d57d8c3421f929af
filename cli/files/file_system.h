// SPDX-License-Identifier: MIT
#pragma once
// The system's calls for the files the tool writes: what a path leads to, and a file opened for
// writing that never waits in its open (a FIFO without a reader, a device). One file per system:
// file_system_posix.cpp, file_system_windows.cpp. The rules of what may be written lie in
// output_path.h.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/files/file_identity.h"

namespace brelmox::cli {

enum class PathKind { kMissing, kNoFolder, kRegular, kFolder, kFifo, kSocket, kDevice, kOther };

struct PathFacts {
  PathKind kind = PathKind::kMissing;
  FileIdentity identity{};  // of a file that is there
  std::uint64_t size = 0;
  bool readOnly = false;  // nobody may write it (no write permission, the read-only attribute)
  std::string error{};    // why the path could not be looked at, when it could not
};

// What `path` leads to, following links. Never waits: nothing is opened that could block.
// kNoFolder: a folder on the way is missing or is not a folder.
PathFacts FactsOfPath(const std::string& path);

// Whether this user may make a file in the folder `folder` (which is there).
std::optional<std::string> WhyFolderUnwritable(const std::string& folder);

// A file opened for writing. Calls return why they failed, in plain words.
class OutputFile {
 public:
  enum class Mode { kReplace, kAppend };

  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Opens `path` for writing, making it when it is missing; an existing file is opened only when
  // `mayExist`. Never waits in the open: a FIFO without a reader is refused at once, and
  // whatever opened is to be checked with Facts() before anything is written.
  std::optional<std::string> Open(const std::string& path, Mode mode, bool mayExist);
  bool Created() const { return created_; }
  // What the opened file is, asked of the opened file itself.
  PathFacts Facts() const;
  // Empties the file (kReplace), once Facts() has shown it is the file to replace.
  std::optional<std::string> Truncate();
  // Writes `text` whole with one call: with kAppend it lands at the end, whole.
  std::optional<std::string> Write(std::string_view text);
  // Pushes what was written to the disk.
  std::optional<std::string> Sync();
  void Close();

 private:
  std::intptr_t handle_ = -1;  // the descriptor, or the Windows handle
  bool created_ = false;
};

// Pushes the folder's entries to the disk, so that a file just made there survives a power cut.
std::optional<std::string> SyncFolderOf(const std::string& path);

}  // namespace brelmox::cli
