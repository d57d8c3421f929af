// SPDX-License-Identifier: MIT
#pragma once
// Texts out of the records Windows fills: HID strings and the interface name of a device notice.

#include <cstddef>
#include <optional>
#include <string>

#include "hid/platform/hid_platform.h"
#include "hid/platform/windows/win32.h"

namespace brelmox {

// The bytes the HID string calls may fill: 260, which is 130 UTF-16 code units.
inline constexpr ULONG kHidStringBufferBytes = 260;

// The string in a buffer that a HID string call filled: up to its first NUL, or all of the
// 130 code units when the device sent no NUL.
std::u16string HidStringFromBuffer(const wchar_t* buffer);

// A device notice from a WM_DEVICECHANGE message: its event, and for an interface notice the
// interface path. `record` may be null (for events that carry none).
DeviceNotice NoticeFromBroadcast(WPARAM event, const DEV_BROADCAST_HDR* record);

}  // namespace brelmox
