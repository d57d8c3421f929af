// SPDX-License-Identifier: MIT
// The udev rule that grants the user at this computer access, and the exact commands that
// install it and apply it to a device already plugged in.

#include <array>
#include <filesystem>
#include <system_error>

#include "cli/devices/access_advice.h"

namespace brelmox::cli {

namespace {

namespace fs = std::filesystem;

constexpr const char* kUdevRuleName = "70-brelmox-updater.rules";

// Where the rule lies next to this program: installed (prefix/lib/udev/rules.d, which udev
// reads itself) or in the build tree (res/ beside cli/). Empty when neither is found.
fs::path RuleBesideProgram(bool& installedForUdev) {
  std::error_code error;
  const fs::path program = fs::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const fs::path prefix = program.parent_path().parent_path();
  const std::array<fs::path, 2> candidates{prefix / "lib/udev/rules.d" / kUdevRuleName,
                                           prefix / "res" / kUdevRuleName};
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (fs::is_regular_file(candidates[i], error)) {
      installedForUdev = i == 0 && (prefix == "/usr" || prefix == "/");
      return candidates[i];
    }
  }
  return {};
}

}  // namespace

std::string PermissionAdvice(const std::string& devicePath) {
  bool installedForUdev = false;
  const fs::path rule = RuleBesideProgram(installedForUdev);
  std::string advice = "This user may not open " + devicePath + ". The udev rule " + kUdevRuleName +
                       " gives the user at the local seat access to the device.\n";
  if (installedForUdev) {
    advice += "The rule is installed (" + rule.string() +
              "); apply it to the device already plugged in:\n";
  } else if (!rule.empty()) {
    advice += "Install it and apply it to the device already plugged in:\n  sudo install -m 644 " +
              rule.string() + " /etc/udev/rules.d/\n";
  } else {
    advice += std::string(
                  "Install it from the top of the source tree and apply it to the device "
                  "already plugged in:\n  sudo install -m 644 res/") +
              kUdevRuleName + " /etc/udev/rules.d/\n";
  }
  advice +=
      "  sudo udevadm control --reload\n"
      "  sudo udevadm trigger --subsystem-match=hidraw\n"
      "Or unplug the device and plug it in again after installing the rule. The rule serves a "
      "user logged in at this computer; over a remote login, run the tool as a user with access "
      "to the device.\n";
  return advice;
}

}  // namespace brelmox::cli
