// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "cli/files/file_system.h"

namespace brelmox::cli {

namespace {

PathFacts FactsOfStat(const struct stat& status) {
  PathFacts facts;
  facts.identity = {static_cast<std::uint64_t>(status.st_dev),
                    static_cast<std::uint64_t>(status.st_ino)};
  facts.size = static_cast<std::uint64_t>(status.st_size);
  // By its permissions, not by access(): root may write anything, but a file that nobody may
  // write was made so on purpose.
  facts.readOnly = (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
  if (S_ISREG(status.st_mode)) {
    facts.kind = PathKind::kRegular;
  } else if (S_ISDIR(status.st_mode)) {
    facts.kind = PathKind::kFolder;
  } else if (S_ISFIFO(status.st_mode)) {
    facts.kind = PathKind::kFifo;
  } else if (S_ISSOCK(status.st_mode)) {
    facts.kind = PathKind::kSocket;
  } else if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
    facts.kind = PathKind::kDevice;
  } else {
    facts.kind = PathKind::kOther;
  }
  return facts;
}

int Descriptor(std::intptr_t handle) {
  return static_cast<int>(handle);
}

}  // namespace

PathFacts FactsOfPath(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) == 0) return FactsOfStat(status);
  PathFacts facts;
  facts.kind = errno == ENOENT    ? PathKind::kMissing
               : errno == ENOTDIR ? PathKind::kNoFolder
                                  : PathKind::kOther;
  facts.error = std::strerror(errno);
  if (errno == ENOENT) {
    // Missing itself, or a folder on the way missing.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    struct stat folder {};
    if (!parent.empty() && stat(parent.c_str(), &folder) != 0) facts.kind = PathKind::kNoFolder;
  }
  return facts;
}

std::optional<std::string> WhyFolderUnwritable(const std::string& folder) {
  if (access(folder.c_str(), W_OK | X_OK) == 0) return std::nullopt;
  return std::strerror(errno);
}

OutputFile::~OutputFile() {
  Close();
}

std::optional<std::string> OutputFile::Open(const std::string& path, Mode mode, bool mayExist) {
  Close();
  // O_NONBLOCK: opening a FIFO for writing fails at once without a reader instead of waiting
  // for one; a regular file ignores it.
  const int flags =
      O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (mode == Mode::kAppend ? O_APPEND : 0);
  int fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
  created_ = fd >= 0;
  if (fd < 0 && errno == EEXIST && mayExist) fd = open(path.c_str(), flags);
  if (fd < 0) return errno == EEXIST ? "it already exists" : std::strerror(errno);
  handle_ = fd;
  return std::nullopt;
}

PathFacts OutputFile::Facts() const {
  struct stat status {};
  if (fstat(Descriptor(handle_), &status) != 0)
    return {.kind = PathKind::kOther, .error = std::strerror(errno)};
  return FactsOfStat(status);
}

std::optional<std::string> OutputFile::Truncate() {
  if (ftruncate(Descriptor(handle_), 0) != 0) return std::strerror(errno);
  return std::nullopt;
}

std::optional<std::string> OutputFile::Write(std::string_view text) {
  const ssize_t written = write(Descriptor(handle_), text.data(), text.size());
  if (written < 0) return std::strerror(errno);
  if (static_cast<std::size_t>(written) != text.size()) return "the disk took only part of a line";
  return std::nullopt;
}

std::optional<std::string> OutputFile::Sync() {
  // EINVAL: a file system that keeps nothing to push.
  if (fsync(Descriptor(handle_)) != 0 && errno != EINVAL) return std::strerror(errno);
  return std::nullopt;
}

void OutputFile::Close() {
  if (handle_ >= 0) close(Descriptor(handle_));
  handle_ = -1;
}

std::optional<std::string> SyncFolderOf(const std::string& path) {
  std::filesystem::path folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  const std::string why = synced ? "" : std::strerror(errno);
  close(fd);
  if (synced) return std::nullopt;
  return why;
}

}  // namespace brelmox::cli
