// SPDX-License-Identifier: MIT
#include "hid/platform/windows/win32_texts.h"

#include <algorithm>

namespace brelmox {

// Reads texts out of fixed or sized records without running past their end. HID strings stop at a
// NUL or at the buffer's 130 units, notice names at a NUL or at the record's stated size.
std::u16string HidStringFromBuffer(const wchar_t* buffer) {
  constexpr std::size_t units = kHidStringBufferBytes / sizeof(wchar_t);
  const wchar_t* end = std::find(buffer, buffer + units, L'\0');
  return {buffer, end};
}

DeviceNotice NoticeFromBroadcast(WPARAM event, const DEV_BROADCAST_HDR* record) {
  DeviceNotice notice;
  switch (event) {
    case DBT_DEVICEARRIVAL:
      notice.event = DeviceNotice::Event::kArrival;
      break;
    case DBT_DEVICEREMOVECOMPLETE:
      notice.event = DeviceNotice::Event::kRemoveComplete;
      break;
    default:
      return notice;
  }
  if (record == nullptr || record->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE) return notice;
  const auto* interfaceRecord = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_A*>(record);
  // The name fills the record to its end; its NUL is not trusted beyond the record's size.
  const char* name = interfaceRecord->dbcc_name;
  // The name starts 28 bytes in, after three 4-byte fields and a 16-byte GUID. A record of 40
  // bytes thus gives at most 12 characters, and one of 28 or fewer gives no name.
  const std::size_t offset = static_cast<std::size_t>(name - reinterpret_cast<const char*>(record));
  if (record->dbch_size <= offset) return notice;
  notice.isDeviceInterface = true;
  notice.interfaceName.assign(name, std::find(name, name + (record->dbch_size - offset), '\0'));
  return notice;
}

}  // namespace brelmox
