// SPDX-License-Identifier: MIT
#pragma once
// The exit codes of `brelmox`, which scripts may rely on. Listed in `--help` and the README.

namespace brelmox::cli {

enum ExitCode : int {
  kExitSuccess = 0,
  kExitFailure = 1,       // anything the codes below do not name (an output that cannot be written)
  kExitUsage = 2,         // the command line could not be understood
  kExitImageRefused = 3,  // the image file was refused (missing, unreadable, length, CRC, header)
  kExitNoDevice = 4,  // no device, a device that cannot be opened, or one the image does not fit
  kExitUpdateFailed = 5,   // the update began but did not end with "Updated successfully."
  kExitNotFetched = 6,     // the maker's list of firmware or an image from it could not be
                           // fetched, and no copy is kept on this computer
  kExitInterrupted = 130,  // stopped by Ctrl-C
};

// The text that `--help` shows under the commands.
inline constexpr const char* kExitCodeHelp =
    "Exit codes:\n"
    "  0    success\n"
    "  1    other error (a payload or output that cannot be read or written)\n"
    "  2    usage error\n"
    "  3    image file refused or unreadable (missing, damaged, no firmware)\n"
    "  4    no device, device not openable, or the image does not fit the device\n"
    "  5    update failed (the status text that ended it is printed)\n"
    "  6    the maker's firmware could not be fetched, and no copy is kept\n"
    "  130  interrupted\n";

}  // namespace brelmox::cli
