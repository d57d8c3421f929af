// SPDX-License-Identifier: MIT
// The support logs as files: where they go, the newest twenty of ours kept and nothing else
// touched, links not followed, and a log that cannot be written said once while the update
// goes on.

#include "session/support_log_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "rig/image_files.h"
#include "tests/support/logged_shell.h"
#include "tests/support/scoped_environment.h"

namespace brelmox::test {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;
using std::chrono::system_clock;

// 2026-12-16 22:10:05 UTC and the seconds after it.
system_clock::time_point At(int secondsLater) {
  return system_clock::time_point(seconds(1797459005 + secondsLater));
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SupportLogFolder, FollowsTheSystemsStateFolder) {
  TempFolder state("brelmox-state");
  {
    const ScopedEnvironment variable(kStateFolderVariable, state.Path().string());
    EXPECT_EQ(SupportLogFolder(), state.Path() / kLogFolderUnderState);
  }
  // A relative folder is not taken: it would depend on where the program was started.
  const ScopedEnvironment relative(kStateFolderVariable, "relative/state");
#ifdef _WIN32
  EXPECT_EQ(SupportLogFolder(), fs::path());
#else
  const ScopedEnvironment home("HOME", state.Path().string());
  EXPECT_EQ(SupportLogFolder(), state.Path() / ".local/state/brelmox-updater/logs");
  const ScopedEnvironment unset(kStateFolderVariable, std::nullopt);
  EXPECT_EQ(SupportLogFolder(), state.Path() / ".local/state/brelmox-updater/logs");
#endif
}

// The logs are named by when their update began, in UTC; a second log in the same second gets
// the next number.
TEST(SupportLogFiles, NamesEachLogByItsStartInUtc) {
  TempFolder state("brelmox-state");
  std::ostringstream complaints;
  SupportLogFiles files("brelmox-updater 9.8.7", state / "logs", complaints);
  EXPECT_EQ(files.Program(), "brelmox-updater 9.8.7");
  EXPECT_FALSE(files.System().empty());
  files.Keep("first\n", At(0));
  files.Keep("second\n", At(0) + std::chrono::milliseconds(400));
  files.Keep("third\n", At(1));
  EXPECT_EQ(NamesIn(state / "logs"), (std::vector<std::string>{"update-20261216-221005-1.log",
                                                               "update-20261216-221005-2.log",
                                                               "update-20261216-221006-1.log"}));
  EXPECT_EQ(ReadText(state / "logs" / "update-20261216-221005-2.log"), "second\n");
  EXPECT_EQ(complaints.str(), "");
}

// Twenty of our logs stay, the newest by their names (their number counted as a number); the
// older of ours go, and nothing else in the folder is touched.
TEST(SupportLogFiles, KeepsTheNewestTwentyOfOursAndNothingElse) {
  TempFolder state("brelmox-state");
  const fs::path logs = state / "logs";
  fs::create_directories(logs);
  // Five of the same second, oldest first, then one a second.
  std::vector<std::string> ours;
  for (unsigned n : {1u, 2u, 9u, 10u, 11u}) ours.push_back(SupportLogName(At(0), n));
  for (int i = 1; i <= 17; ++i) ours.push_back(SupportLogName(At(i), 1));
  for (const std::string& name : ours) WriteText(logs / name, "old\n");
  const std::vector<std::string> others = {"notes.txt", "update-2026.log",
                                           "update-20200101-000000-1.log.bak",
                                           "update-20200101-000000-x.log"};
  for (const std::string& name : others) WriteText(logs / name, "not ours\n");

  std::ostringstream complaints;
  SupportLogFiles files("brelmox-updater 9.8.7", logs, complaints);
  files.Keep("new\n", At(100));
  EXPECT_EQ(complaints.str(), "");

  // 23 of ours with the new one: the three oldest go; of the same second, 10 and 11 came after 9.
  std::vector<std::string> expected(ours.begin() + 3, ours.end());
  expected.push_back(SupportLogName(At(100), 1));
  expected.insert(expected.end(), others.begin(), others.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(NamesIn(logs), expected);
}

#ifndef _WIN32
// Folders made user-only, the log readable by the user alone; a link named like one of ours is
// neither followed nor removed, and a logs folder that is a link is not written through.
TEST(SupportLogFiles, MakesPrivateFilesAndFollowsNoLink) {
  TempFolder state("brelmox-state");
  const fs::path logs = state / "brelmox-updater" / "logs";
  std::ostringstream complaints;
  SupportLogFiles files("brelmox-updater 9.8.7", logs, complaints);
  files.Keep("first\n", At(0));
  const auto perms = [](const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::all;
  };
  EXPECT_EQ(perms(state / "brelmox-updater"), fs::perms::owner_all);
  EXPECT_EQ(perms(logs), fs::perms::owner_all);
  EXPECT_EQ(perms(logs / SupportLogName(At(0), 1)), fs::perms::owner_read | fs::perms::owner_write);

  // The oldest "log" is a link to a file outside; 21 more logs come.
  WriteText(state / "outside.txt", "keep me\n");
  fs::create_symlink(state / "outside.txt", logs / SupportLogName(At(-10), 1));
  // A taken name that is a link is not written through either.
  fs::create_symlink(state / "outside.txt", logs / SupportLogName(At(1), 1));
  files.Keep("more\n", At(1));
  EXPECT_EQ(ReadText(logs / SupportLogName(At(1), 2)), "more\n");
  for (int i = 2; i <= 21; ++i) files.Keep("more\n", At(i));
  EXPECT_EQ(ReadText(state / "outside.txt"), "keep me\n");
  EXPECT_TRUE(fs::is_symlink(logs / SupportLogName(At(-10), 1)));
  EXPECT_TRUE(fs::is_symlink(logs / SupportLogName(At(1), 1)));
  EXPECT_EQ(complaints.str(), "");

  // The logs folder itself a link to elsewhere.
  TempFolder elsewhere("brelmox-elsewhere");
  fs::create_directories(state / "linked");
  fs::create_directory_symlink(elsewhere.Path(), state / "linked" / "logs");
  SupportLogFiles linked("brelmox-updater 9.8.7", state / "linked" / "logs", complaints);
  linked.Keep("through a link\n", At(0));
  EXPECT_TRUE(fs::is_empty(elsewhere.Path()));
  EXPECT_NE(complaints.str().find("link"), std::string::npos) << complaints.str();
}
#endif

// A folder that cannot be made (its parent is a file) costs the update nothing: it succeeds,
// and one line on the error stream says why the log was not kept, however many updates follow.
TEST(SupportLogFiles, AFolderThatCannotBeWrittenIsSaidOnceAndTheUpdateSucceeds) {
  TempFolder state("brelmox-state");
  WriteText(state / "file", "a file where a folder should be\n");
  std::ostringstream complaints;
  SupportLogFiles files("brelmox-updater 9.8.7", state / "file" / "logs", complaints);

  TempImage image({"KV874C", 2 * 1024});
  {
    LoggedShell rig(files);
    rig.StartWith(image.path);
    for (int update = 0; update < 2; ++update) {
      if (update > 0) rig.shell->OnStartClicked();
      ASSERT_TRUE(rig.events.WaitForStatus(TransferStatus::kSucceeded, std::chrono::seconds(60)));
      rig.shell->OnTimer(UpdateSession::kDeviceTimer);  // the log is written here, or not
      EXPECT_EQ(rig.screen.LastText(control::kStatusLine), "Updated successfully.");
      EXPECT_EQ(rig.device->Model().Payload(), image.PageFilled());
    }
  }
  const std::string said = complaints.str();
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.rfind("brelmox-updater: the update's support log was not kept in ", 0), 0u)
      << said;
}

}  // namespace
}  // namespace brelmox::test
