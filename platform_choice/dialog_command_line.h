// SPDX-License-Identifier: MIT
#pragma once
// The dialog programs' own command line, read the same way by the Qt and the Windows dialog:
//
//   brelmox-updater [FILE]            the devices on the USB bus
//   brelmox-updater --simulate[=MODEL[:FAULT]] [FILE]
//                                     a simulated device instead (the default model unless
//                                     MODEL names another), with a sample image that fits it;
//                                     FAULT as the command-line tool takes it ("KV874C:stall")
//   brelmox-updater --help | -h | --version
//
// FILE is chosen once the window is open, as if it had been picked with Browse. A word after
// "--" is a FILE even when it starts with a dash.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brelmox {

struct DialogCommandLine {
  enum class Action {
    kRun,      // open the window
    kHelp,     // print the help and end
    kVersion,  // print the version and end
    kRefused,  // say why on standard error and end with kRefusedExitCode
  };
  Action action = Action::kRun;
  std::optional<std::string> simulateModel;  // the MODEL[:FAULT] of --simulate, if given
  std::optional<std::string> imagePath;      // FILE, as the command line names it
  std::string refusal;                       // for kRefused: the line to print
};

// An option of the toolkit's that reaches the program's arguments before the toolkit has taken
// it out ("-style NAME", "-reverse"); it is passed over, with its value if it takes one.
struct ToolkitOption {
  std::string_view name;  // with one dash; the toolkit also takes it with two
  bool takesValue;        // the next word, or after '=' in the same word
};

inline constexpr int kRefusedExitCode = 2;

// Reads the arguments after the program's name. --help (or -h) anywhere wins, then --version,
// so both answer whatever else is there; anything but the options above, `toolkitOptions` and
// one FILE is refused.
DialogCommandLine ReadDialogCommandLine(std::span<char* const> arguments,
                                        std::span<const ToolkitOption> toolkitOptions = {});

// The help text, ending in a line break.
std::string DialogHelpText();

// Prints what a command line that does not open the window asks for (help and version on
// standard output, a refusal on standard error) and returns the program's exit code; nullopt,
// printing nothing, for kRun.
std::optional<int> AnswerWithoutWindow(const DialogCommandLine& commandLine,
                                       std::string_view version);

}  // namespace brelmox
