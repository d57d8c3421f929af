// SPDX-License-Identifier: MIT
// The support logs' system part on Linux and other POSIX systems.

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "session/support_log_files.h"

namespace brelmox {
namespace {

namespace fs = std::filesystem;

// An absolute folder from the environment, else nothing.
fs::path AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return {};
  fs::path folder(value);
  // A relative or empty value counts as unset, so the logs' place never depends on the working
  // directory.
  return folder.is_absolute() ? folder : fs::path();
}

fs::path HomeFolder() {
  if (fs::path home = AbsoluteFromEnvironment("HOME"); !home.empty()) return home;
  // Holds the strings that entry points to, so it must live until pw_dir has been copied into the
  // returned path.
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry gives 0 with found left null, so both are checked.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

fs::path SupportLogFolder() {
  fs::path state = AbsoluteFromEnvironment("XDG_STATE_HOME");
  if (state.empty()) {
    const fs::path home = HomeFolder();
    // An empty path tells the caller that there is no folder, and TryKeep then reports it.
    if (home.empty()) return {};
    state = home / ".local" / "state";
  }
  return state / "brelmox-updater" / "logs";
}

namespace support_log_system {

std::string PathText(const fs::path& path) {
  return path.native();
}

std::string Description() {
  utsname names{};
  if (uname(&names) != 0) return "unknown";
  return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string MakeFolder(const fs::path& folder) {
  fs::path prefix;
  for (const fs::path& part : folder) {
    prefix /= part;
    // Tries each prefix from the root down; those already there answer EEXIST and keep their
    // access rights. EEXIST also comes for a file or link of that name, which is why TryKeep
    // checks with IsRealFolder afterwards.
    if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
      return prefix.native() + ": " + std::strerror(errno);
    }
  }
  return {};
}

bool IsRealFolder(const fs::path& path) {
  struct stat status {};
  // lstat looks at the link itself where stat would follow it. A missing path gives false.
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

NewFile WriteNewFile(const fs::path& path, std::string_view text, std::string& why) {
  // O_EXCL makes creation fail with EEXIST when the name is taken, even by a dangling link, so an
  // existing log is never overwritten.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return NewFile::kExists;
    why = std::strerror(errno);
    return NewFile::kFailed;
  }
  std::size_t written = 0;
  // write may take only part of the text, so the loop goes on from what was written; an
  // interrupted call is repeated.
  while (written < text.size()) {
    const ssize_t n = write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // Read before close, which may change errno.
  const int writeError = written < text.size() ? errno : 0;
  // Some file systems report a failed write only at close, so its result counts too.
  const bool closed = close(fd) == 0;
  if (writeError == 0 && closed) return NewFile::kWritten;
  why = std::strerror(writeError != 0 ? writeError : errno);
  unlink(path.c_str());  // no half log
  return NewFile::kFailed;
}

}  // namespace support_log_system
}  // namespace brelmox
