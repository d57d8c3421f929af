// SPDX-License-Identifier: MIT
#pragma once
// The texts the window shows for the device and the update: the device text beside "Device:"
// and the status line under the progress bar. The front ends and the tests compare against
// these names, never against restated words.

#include <string_view>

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

}  // namespace brelmox::status_text
