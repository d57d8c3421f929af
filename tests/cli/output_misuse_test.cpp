// SPDX-License-Identifier: MIT
// Every option that names a file to write, pointed by a careless hand at what it must never
// write: the input itself (also spelled differently, through a hard and a symbolic link), an
// unrelated file, a FIFO, a folder, a device, a path in a missing folder, a read-only file. The
// real program is run each time: it must return, refuse with the path and the reason, and leave
// every file as it was, making none.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "image/file_name.h"
#include "tests/cli/program_runner.h"

namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The file names of a run with several devices: the first device's place before the extension.
std::string FirstDevicesName(const std::string& typed) {
  const std::size_t dot = typed.rfind('.');
  return typed.substr(0, dot) + "-1-1.1" + typed.substr(dot);
}

struct OutputOption {
  std::string name;
  std::string input;  // what messages call the file it reads
  std::function<std::vector<std::string>(const std::string& input, const std::string& out)> args;
  // What it says of an unrelated existing file; nullopt: it replaces it (--force).
  std::optional<std::string> refusesExisting;
  // The file it writes, from the name typed.
  std::function<std::string(const std::string&)> written = [](const std::string& typed) {
    return typed;
  };
};

const std::vector<OutputOption>& Options() {
  static const std::vector<OutputOption> options = {
      {.name = "Trace",
       .input = "the image",
       .args = [](const std::string& image, const std::string& out) -> std::vector<std::string> {
         return {"update", "--simulate", "--yes", "--trace", out, image};
       },
       .refusesExisting = "already exists (add --force to overwrite it)"},
      {.name = "TraceForced",
       .input = "the image",
       .args = [](const std::string& image, const std::string& out) -> std::vector<std::string> {
         return {"update", "--simulate", "--yes", "--force", "--trace", out, image};
       },
       .refusesExisting = std::nullopt},
      {.name = "TraceOfEachDevice",
       .input = "the image",
       .args = [](const std::string& image, const std::string& out) -> std::vector<std::string> {
         return {"update", "--simulate=KV874C,KV874C", "--yes", "--all", "--trace", out, image};
       },
       .refusesExisting = "already exists (add --force to overwrite it)",
       .written = FirstDevicesName},
      {.name = "Record",
       .input = "the image",
       .args = [](const std::string& image, const std::string& out) -> std::vector<std::string> {
         return {"station", "--simulate", "--yes", "--count", "1", "--record", out, image};
       },
       .refusesExisting = "already exists and is not the record of an earlier run"},
      {.name = "PackedImage",
       .input = "the payload",
       .args = [](const std::string& payload, const std::string& out) -> std::vector<std::string> {
         return {"pack", "--model", "KV874C", "--version", "V1", payload, out};
       },
       .refusesExisting = "already exists (add --force to overwrite it)"},
      {.name = "PackedImageForced",
       .input = "the payload",
       .args = [](const std::string& payload, const std::string& out) -> std::vector<std::string> {
         return {"pack", "--model", "KV874C", "--version", "V1", "--force", payload, out};
       },
       .refusesExisting = std::nullopt},
  };
  return options;
}

// Test names for the parameters.
void PrintTo(const OutputOption& option, std::ostream* out) {
  *out << option.name;
}

// Where a case points the option.
struct Target {
  std::string typed;    // the output path on the command line
  std::string written;  // the file the option would write
  std::string named;    // the path the refusal names, when not `written`
  fs::path input;       // the file it reads
};

struct MisuseCase {
  std::string name;
  // Makes what the output path leads to; false where this system cannot make it.
  std::function<bool(Target&, const std::string& inputBytes)> make;
  // What the refusal says after the path; empty: what the option says of an existing file.
  std::string reason;
};

bool MakeInputThere(Target& target, const std::string& bytes) {
  target.input = brelmox::PathOfFileName(target.written);
  WriteAll(target.input, bytes);
  return true;
}

const std::vector<MisuseCase>& Cases() {
  static const std::vector<MisuseCase> cases = {
      {"TheInput", MakeInputThere, "the same file as "},
      {"TheInputSpelledDifferently",
       [](Target& target, const std::string& bytes) {
         MakeInputThere(target, bytes);
         const fs::path typed = brelmox::PathOfFileName(target.typed);
         target.typed = (typed.parent_path() / "." / typed.filename()).string();
         target.written = (target.input.parent_path() / "." / target.input.filename()).string();
         return true;
       },
       "the same file as "},
      {"AHardLinkToTheInput",
       [](Target& target, const std::string&) {
         std::error_code error;
         fs::create_hard_link(target.input, brelmox::PathOfFileName(target.written), error);
         return !error;
       },
       "the same file as "},
      {"ASymbolicLinkToTheInput",
       [](Target& target, const std::string&) {
         std::error_code error;
         fs::create_symlink(target.input, brelmox::PathOfFileName(target.written), error);
         return !error;
       },
       "the same file as "},
      {"AnUnrelatedFile",
       [](Target& target, const std::string&) {
         WriteAll(brelmox::PathOfFileName(target.written), "a file of the user's\n");
         return true;
       },
       ""},
      {"AFifo", [](Target& target, const std::string&) { return MakeFifo(target.written); },
       "a FIFO; "},
      {"AFolder",
       [](Target& target, const std::string&) {
         return fs::create_directory(brelmox::PathOfFileName(target.written));
       },
       "a folder; "},
      {"ADevice",
       [](Target& target, const std::string&) {
         // Through a link of the test's own: a tool that renamed a file into place would
         // replace the link, never the system's device.
         std::error_code error;
         fs::create_symlink(DevicePath(), brelmox::PathOfFileName(target.written), error);
         if (!error) return true;
         if (target.typed != target.written) return false;
         target.typed = target.written = DevicePath();
         return true;
       },
       "a device; "},
      {"APathInAMissingFolder",
       [](Target& target, const std::string&) {
         const fs::path typed = brelmox::PathOfFileName(target.typed);
         target.typed = (typed.parent_path() / "nowhere" / typed.filename()).string();
         const fs::path written = brelmox::PathOfFileName(target.written);
         target.written = (written.parent_path() / "nowhere" / written.filename()).string();
         // Checked before any device, and so any name made from the one typed, is known.
         target.named = target.typed;
         return true;
       },
       "no such folder as "},
      {"AReadOnlyFile",
       [](Target& target, const std::string&) {
         const fs::path file = brelmox::PathOfFileName(target.written);
         WriteAll(file, "kept as it is\n");
         fs::permissions(file,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return true;
       },
       "read-only; "},
  };
  return cases;
}

void PrintTo(const MisuseCase& misuse, std::ostream* out) {
  *out << misuse.name;
}

// Every entry of the folder and what each file holds: the same after the run means that no
// file changed and none was made.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> contents;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir)) {
    const fs::file_status status = entry.symlink_status();
    contents[entry.path().string()] =
        fs::is_regular_file(status) ? ReadAll(entry.path()) : std::string("(not a file)");
  }
  return contents;
}

class OutputMisuse : public ::testing::TestWithParam<std::tuple<OutputOption, MisuseCase>> {
 protected:
  static void SetUpTestSuite() {
    const fs::path dir = Folder("brelmox-output-misuse-image");
    const fs::path payload = dir / "payload.bin";
    WriteAll(payload, std::string(3000, 'p'));
    const fs::path image = dir / "image.dfu";
    const ProgramOutcome pack = RunProgram(
        BRELMOX_PROGRAM,
        {"pack", "--model", "KV874C", "--version", "V1", payload.string(), image.string()});
    ASSERT_EQ(pack.exitCode, 0) << pack.output;
    imageBytes_ = new std::string(ReadAll(image));
    fs::remove_all(dir);
  }
  static void TearDownTestSuite() { delete imageBytes_; }

  void TearDown() override {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_, error)) {
      // A link's target is not the test's to change.
      if (fs::is_symlink(entry.symlink_status())) continue;
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::remove_all(dir_, error);
  }

  static fs::path Folder(const std::string& name) {
    const fs::path dir = fs::path(testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
  }

  static std::string* imageBytes_;
  fs::path dir_;
};

std::string* OutputMisuse::imageBytes_ = nullptr;

TEST_P(OutputMisuse, RefusesBeforeWritingAnythingAndReturns) {
  const auto& [option, misuse] = GetParam();
  dir_ = Folder("brelmox-output-misuse-" + option.name + "-" + misuse.name);
  const std::string inputBytes =
      option.input == "the image" ? *imageBytes_ : std::string(3000, 'p');
  Target target;
  target.typed = (dir_ / "out.jsonl").string();
  target.written = option.written(target.typed);
  target.input = dir_ / "input.dfu";
  WriteAll(target.input, inputBytes);
  if (!misuse.make(target, inputBytes)) {
    GTEST_SKIP() << misuse.name << " cannot be made on this system";
  }
  const std::map<std::string, std::string> before = Contents(dir_);

  const ProgramOutcome run =
      RunProgram(BRELMOX_PROGRAM, option.args(target.input.string(), target.typed));
  ASSERT_FALSE(run.hung) << "still running after " << kProgramGivenUpAfter.count() << " s";

  const bool replaces = misuse.reason.empty() && !option.refusesExisting;
  const std::map<std::string, std::string> after = Contents(dir_);
  if (replaces) {
    // --force: the unrelated file is the output, replaced; nothing else changed.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    std::map<std::string, std::string> others = after;
    EXPECT_NE(others[target.written], before.at(target.written));
    others[target.written] = before.at(target.written);
    EXPECT_EQ(others, before);
    return;
  }
  EXPECT_EQ(run.exitCode, 1) << run.output;
  const std::string reason = misuse.reason.empty() ? *option.refusesExisting : misuse.reason;
  const std::string named = target.named.empty() ? target.written : target.named;
  EXPECT_THAT(run.output, HasSubstr("brelmox: " + named + ": " + reason)) << run.output;
  if (reason == "the same file as ") {
    EXPECT_THAT(run.output, HasSubstr(reason + option.input));
  }
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(EveryOutputOption, OutputMisuse,
                         ::testing::Combine(::testing::ValuesIn(Options()),
                                            ::testing::ValuesIn(Cases())),
                         [](const ::testing::TestParamInfo<OutputMisuse::ParamType>& info) {
                           return std::get<0>(info.param).name + "_" + std::get<1>(info.param).name;
                         });

}  // namespace
