#pragma once
// What to tell a user who may not open the device: the udev rule that grants the logged-in
// user access, and the exact commands that install it and apply it to a device already
// plugged in.

#include <string>

namespace brelmox::cli {

inline constexpr const char* kUdevRuleName = "70-brelmox-updater.rules";

// The lines of advice for the device at `devicePath`, ending with a newline.
std::string PermissionAdvice(const std::string& devicePath);

}  // namespace brelmox::cli
