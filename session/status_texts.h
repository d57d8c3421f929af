// SPDX-License-Identifier: MIT
#pragma once
// The texts the window shows for the device and the update: the device text beside "Device:"
// and the status line under the progress bar. The front ends and the tests compare against
// these names, never against restated words.

#include <string_view>

#include "protocol/transfer_events.h"

namespace brelmox::status_text {

// The device text.
inline constexpr std::string_view kConnect = "connect";
inline constexpr std::string_view kDisconnect = "disconnect";

// The status line. A running update shows kUpdating followed by its percentage ("52.6%").
inline constexpr std::string_view kUpdating = "Updating....";
inline constexpr std::string_view kUpdated = "Updated successfully.";
inline constexpr std::string_view kResetDevice = "RESET DEVICE";  // reset packet sent
inline constexpr std::string_view kErrorAnswer = "Err-1";         // the device answered an error
inline constexpr std::string_view kTimeOut = "Time out.";

// The status line's words for a status of the transfer (kUpdating without its percentage).
constexpr std::string_view For(TransferStatus status) {
  switch (status) {
    case TransferStatus::kUpdating:
      return kUpdating;
    case TransferStatus::kResetSent:
      return kResetDevice;
    case TransferStatus::kSucceeded:
      return kUpdated;
    case TransferStatus::kErrorAnswer:
      return kErrorAnswer;
    case TransferStatus::kTimedOut:
      return kTimeOut;
  }
  return {};
}

}  // namespace brelmox::status_text
