// SPDX-License-Identifier: MIT
// Texts out of the records Windows fills: HID string buffers and device-notice records.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "hid/platform/windows/win32_texts.h"

namespace brelmox {
namespace {

TEST(HidStringFromBuffer, EndsAtTheNulOrAfter130Units) {
  wchar_t buffer[131] = {};
  std::wcscpy(buffer, L"KV874C DFU");
  EXPECT_EQ(HidStringFromBuffer(buffer), u"KV874C DFU");

  // A string that fills all 260 bytes has no NUL of its own.
  for (wchar_t& unit : buffer) unit = L'A';
  EXPECT_EQ(HidStringFromBuffer(buffer).size(), 130u);

  buffer[0] = L'\0';
  EXPECT_EQ(HidStringFromBuffer(buffer), u"");
}

// A DEV_BROADCAST_DEVICEINTERFACE_A record as the system builds it: the name runs to its end.
std::vector<char> InterfaceRecord(const char* name, bool withNul = true) {
  const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
  std::vector<char> bytes(nameOffset + std::strlen(name) + (withNul ? 1 : 0));
  auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(bytes.data());
  record->dbcc_size = static_cast<DWORD>(bytes.size());
  record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(bytes.data() + nameOffset, name, std::strlen(name));
  return bytes;
}

const DEV_BROADCAST_HDR* Header(const std::vector<char>& bytes) {
  return reinterpret_cast<const DEV_BROADCAST_HDR*>(bytes.data());
}

TEST(NoticeFromBroadcast, ArrivalAndRemovalOfAnInterfaceCarryItsPath) {
  const char* path =
      "\\\\?\\HID#VID_2F7A&PID_2F7A#7&1a2b3c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
  const std::vector<char> record = InterfaceRecord(path);
  const struct {
    WPARAM event;
    DeviceNotice::Event expected;
  } cases[] = {{DBT_DEVICEARRIVAL, DeviceNotice::Event::kArrival},
               {DBT_DEVICEREMOVECOMPLETE, DeviceNotice::Event::kRemoveComplete}};
  for (const auto& c : cases) {
    const DeviceNotice notice = NoticeFromBroadcast(c.event, Header(record));
    EXPECT_EQ(notice.event, c.expected);
    EXPECT_TRUE(notice.isDeviceInterface);
    EXPECT_EQ(notice.interfaceName, path);
  }
}

TEST(NoticeFromBroadcast, OtherEventsAndRecordsNameNoInterface) {
  const std::vector<char> record = InterfaceRecord("\\\\?\\HID#X");
  EXPECT_EQ(NoticeFromBroadcast(DBT_DEVNODES_CHANGED, nullptr).event, DeviceNotice::Event::kOther);
  EXPECT_EQ(NoticeFromBroadcast(DBT_DEVICEQUERYREMOVE, Header(record)).event,
            DeviceNotice::Event::kOther);

  DEV_BROADCAST_HDR volume{};
  volume.dbch_size = sizeof(DEV_BROADCAST_VOLUME);
  volume.dbch_devicetype = DBT_DEVTYP_VOLUME;
  const DeviceNotice notice = NoticeFromBroadcast(DBT_DEVICEREMOVECOMPLETE, &volume);
  EXPECT_EQ(notice.event, DeviceNotice::Event::kRemoveComplete);
  EXPECT_FALSE(notice.isDeviceInterface);
  EXPECT_TRUE(notice.interfaceName.empty());
}

TEST(NoticeFromBroadcast, ANameWithoutItsNulEndsWithTheRecord) {
  // The record's size is what bounds the name, not a NUL the sender may have left out.
  std::vector<char> record = InterfaceRecord("\\\\?\\HID#ABC", false);
  record.push_back('Z');  // beyond the record's stated size
  EXPECT_EQ(NoticeFromBroadcast(DBT_DEVICEREMOVECOMPLETE, Header(record)).interfaceName,
            "\\\\?\\HID#ABC");
}

}  // namespace
}  // namespace brelmox
