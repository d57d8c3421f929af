// SPDX-License-Identifier: MIT
#pragma once
// The dialogs' support logs as files: one per update, named by when it began in UTC
// ("update-20261216-221005-1.log", the last number telling apart logs of the same second), in
// the user's state folder. The newest kKept of our own files stay; older ones of ours go, and
// nothing else in the folder is touched. Our two folders must be real folders, not links, and
// a log is never written through a link. A log that cannot be kept is said once, in one line,
// and the update goes on.
//
// What differs between systems lies in one small file each (support_log_files_posix.cpp,
// support_log_files_windows.cpp): the functions below the class.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "session/support_log.h"

namespace brelmox {

// The logs' folder: $XDG_STATE_HOME/brelmox-updater/logs (~/.local/state/... when
// XDG_STATE_HOME is unset or not absolute); %LOCALAPPDATA%\Brelmox Updater\logs on Windows.
// Empty when the system names no such folder.
std::filesystem::path SupportLogFolder();

class SupportLogFiles final : public SupportLogStore {
 public:
  static constexpr std::size_t kKept = 20;

  // `program` as the log names it ("brelmox-updater 1.0.0.6"); `complaints` hears the one line.
  explicit SupportLogFiles(std::string program, std::filesystem::path folder = SupportLogFolder(),
                           std::ostream& complaints = std::cerr);

  std::string Program() override { return program_; }
  std::string System() override;
  void Keep(std::string_view text, std::chrono::system_clock::time_point started) override;

 private:
  // Writes the log and removes the oldest of ours beyond kKept; "" or what went wrong. Throws
  // nothing.
  std::string TryKeep(std::string_view text, std::chrono::system_clock::time_point started);
  void RemoveOldest();

  std::string program_;
  std::filesystem::path folder_;
  std::ostream& complaints_;
  bool complained_ = false;
};

// The file name of the `number`th log begun in the second of `started`.
std::string SupportLogName(std::chrono::system_clock::time_point started, unsigned number);

// What each system provides.
namespace support_log_system {

// A path as UTF-8 text, for messages; never throws.
std::string PathText(const std::filesystem::path& path);
// The system as a log names it ("Linux 6.1.0-18-amd64 x86_64").
std::string Description();
// Creates `folder` with its missing parents, each it creates readable by the user alone.
// "" or what went wrong.
std::string MakeFolder(const std::filesystem::path& folder);
// Whether `path` is a folder itself, not a link (or junction) to one.
bool IsRealFolder(const std::filesystem::path& path);
// Writes `text` to a new file readable by the user alone. kExists when the name is taken (by a
// link too: none is followed).
enum class NewFile { kWritten, kExists, kFailed };
NewFile WriteNewFile(const std::filesystem::path& path, std::string_view text, std::string& why);

}  // namespace support_log_system

}  // namespace brelmox
