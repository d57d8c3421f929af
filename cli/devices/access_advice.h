// SPDX-License-Identifier: MIT
#pragma once
// What to tell a user whose system would not let the tool open the device. Each system has its
// own advice (access_advice_linux.cpp: the udev rule; access_advice_windows.cpp: another program
// holding the device).

#include <string>

namespace brelmox::cli {

// The lines of advice for the device at `devicePath`, ending with a newline.
std::string PermissionAdvice(const std::string& devicePath);

}  // namespace brelmox::cli
