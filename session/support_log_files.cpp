// SPDX-License-Identifier: MIT
#include "session/support_log_files.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace brelmox {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPrefix = "update-";
constexpr std::string_view kSuffix = ".log";
// Enough for any number of updates in one second; a bound so a full folder cannot loop.
constexpr unsigned kMaxPerSecond = 1000;

bool Digits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The order of one of our logs: its second, then its number. Nothing for another name.
std::optional<std::pair<std::string, unsigned long>> LogOrder(std::string_view name) {
  // "update-" YYYYMMDD "-" HHMMSS "-" N ".log"
  constexpr std::size_t kStamp = 15;
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return std::nullopt;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  if (name.size() < kStamp + 2 || name[8] != '-' || name[kStamp] != '-') return std::nullopt;
  const std::string_view number = name.substr(kStamp + 1);
  if (!Digits(name.substr(0, 8)) || !Digits(name.substr(9, 6)) || !Digits(number) ||
      number.size() > 9) {
    return std::nullopt;
  }
  return std::pair{std::string(name.substr(0, kStamp)), std::stoul(std::string(number))};
}

}  // namespace

std::string SupportLogName(std::chrono::system_clock::time_point started, unsigned number) {
  const std::string utc = UtcText(started);  // "2026-12-16T22:10:05.120Z"
  return std::string(kPrefix) + utc.substr(0, 4) + utc.substr(5, 2) + utc.substr(8, 2) + "-" +
         utc.substr(11, 2) + utc.substr(14, 2) + utc.substr(17, 2) + "-" + std::to_string(number) +
         std::string(kSuffix);
}

SupportLogFiles::SupportLogFiles(std::string program, fs::path folder, std::ostream& complaints)
    : program_(std::move(program)), folder_(std::move(folder)), complaints_(complaints) {}

std::string SupportLogFiles::System() {
  return support_log_system::Description();
}

void SupportLogFiles::Keep(std::string_view text, std::chrono::system_clock::time_point started) {
  const std::string why = TryKeep(text, started);
  if (why.empty() || std::exchange(complained_, true)) return;
  complaints_ << program_.substr(0, program_.find(' ')) << ": the update's support log was not kept"
              << (folder_.empty() ? std::string() : " in " + support_log_system::PathText(folder_))
              << ": " << why << std::endl;
}

std::string SupportLogFiles::TryKeep(std::string_view text,
                                     std::chrono::system_clock::time_point started) try {
  if (folder_.empty()) return "the system names no folder for it";
  if (std::string why = support_log_system::MakeFolder(folder_); !why.empty()) return why;
  // Our own folders (the logs' and the program's above it) must not lead elsewhere.
  if (!support_log_system::IsRealFolder(folder_) ||
      !support_log_system::IsRealFolder(folder_.parent_path())) {
    return "the folder is a link, which is not followed";
  }
  for (unsigned number = 1; number <= kMaxPerSecond; ++number) {
    std::string why;
    switch (
        support_log_system::WriteNewFile(folder_ / SupportLogName(started, number), text, why)) {
      case support_log_system::NewFile::kWritten:
        RemoveOldest();
        return {};
      case support_log_system::NewFile::kExists:
        continue;
      case support_log_system::NewFile::kFailed:
        return why;
    }
  }
  return "too many logs in one second";
} catch (const std::exception& error) {
  return error.what();  // out of memory, say: the update goes on without its log
}

void SupportLogFiles::RemoveOldest() {
  std::vector<std::pair<std::pair<std::string, unsigned long>, fs::path>> ours;
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const auto order = LogOrder(it->path().filename().string());
    // A link named like ours is not ours: it stays, and what it points to too.
    std::error_code statusError;
    if (order && fs::is_regular_file(it->symlink_status(statusError))) {
      ours.emplace_back(*order, it->path());
    }
  }
  if (ours.size() <= kKept) return;
  std::sort(ours.begin(), ours.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  for (std::size_t i = kKept; i < ours.size(); ++i) fs::remove(ours[i].second, error);
}

}  // namespace brelmox
