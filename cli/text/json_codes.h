// SPDX-License-Identifier: MIT
#pragma once
// The stable codes that the JSON lines carry beside their texts, for scripts: a code never
// changes when the words shown to people do. The manual page lists them with the exit codes.

#include <string_view>

#include "cli/text/exit_codes.h"
#include "image/firmware_image.h"
#include "protocol/transfer_events.h"

namespace brelmox::cli {

// The code of an error line.
struct ErrorCode {
  std::string_view text;
};

namespace error_code {
// Generic codes, one per exit code, for an error that names none of its own.
inline constexpr ErrorCode kFailure{"failure"};
inline constexpr ErrorCode kUsage{"usage"};
inline constexpr ErrorCode kImageRefused{"image-refused"};
inline constexpr ErrorCode kNoDevice{"no-device"};
inline constexpr ErrorCode kUpdateFailed{"update-failed"};
inline constexpr ErrorCode kNotFetched{"not-fetched"};
inline constexpr ErrorCode kInterrupted{"interrupted"};
// The command line.
inline constexpr ErrorCode kBadValue{"bad-value"};
inline constexpr ErrorCode kMissingArgument{"missing-argument"};
inline constexpr ErrorCode kUnexpectedArgument{"unexpected-argument"};
inline constexpr ErrorCode kRepeatedOption{"repeated-option"};
inline constexpr ErrorCode kConflictingOptions{"conflicting-options"};
// An input file.
inline constexpr ErrorCode kNoSuchFile{"no-such-file"};
inline constexpr ErrorCode kSymlinkLoop{"symlink-loop"};
inline constexpr ErrorCode kNotAFile{"not-a-file"};
inline constexpr ErrorCode kUnreadable{"unreadable"};
inline constexpr ErrorCode kNoFirmware{"no-firmware"};
inline constexpr ErrorCode kEmptyPayload{"empty-payload"};
// The question before writing.
inline constexpr ErrorCode kNoTerminal{"no-terminal"};
inline constexpr ErrorCode kNotConfirmed{"not-confirmed"};
}  // namespace error_code

constexpr ErrorCode GenericErrorCode(ExitCode code) {
  switch (code) {
    case kExitSuccess:
    case kExitFailure:
      return error_code::kFailure;
    case kExitUsage:
      return error_code::kUsage;
    case kExitImageRefused:
      return error_code::kImageRefused;
    case kExitNoDevice:
      return error_code::kNoDevice;
    case kExitUpdateFailed:
      return error_code::kUpdateFailed;
    case kExitNotFetched:
      return error_code::kNotFetched;
    case kExitInterrupted:
      return error_code::kInterrupted;
  }
  return error_code::kFailure;
}

// The code of an image the loader refused.
constexpr ErrorCode RefusalErrorCode(ImageRefusal reason) {
  switch (reason) {
    case ImageRefusal::kBadLength:
      return {"bad-length"};
    case ImageRefusal::kBadCrc:
      return {"bad-crc"};
    case ImageRefusal::kShorterThanHeader:
      return {"shorter-than-header"};
    case ImageRefusal::kTooManyPages:
      return {"too-many-pages"};
    case ImageRefusal::kTooLarge:
      return {"too-large"};
    case ImageRefusal::kNoFirmware:
      return error_code::kNoFirmware;
    case ImageRefusal::kReadError:
    case ImageRefusal::kOutOfMemory:
      return error_code::kImageRefused;
  }
  return error_code::kImageRefused;
}

// The code of a status the transfer shows.
constexpr std::string_view StatusCode(TransferStatus status) {
  switch (status) {
    case TransferStatus::kUpdating:
      return "updating";
    case TransferStatus::kResetSent:
      return "reset-sent";
    case TransferStatus::kSucceeded:
      return "updated";
    case TransferStatus::kErrorAnswer:
      return "error-answer";
    case TransferStatus::kTimedOut:
      return "time-out";
  }
  return "unknown";
}

}  // namespace brelmox::cli
