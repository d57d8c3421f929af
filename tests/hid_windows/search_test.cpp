// SPDX-License-Identifier: MIT
// The search over the HID devices that Wine lists of its own (virtual ones, none of them an
// updater device): each is described without harm and skipped.

#include <gtest/gtest.h>

#include "hid/platform/windows/windows_hid.h"
#include "hid/usb_hid_device.h"

namespace brelmox {
namespace {

TEST(WindowsHidSearch, SkipsEveryInterfaceThatIsNoUpdaterDevice) {
  WindowsHid platform;
  const std::vector<std::string> paths = platform.EnumeratePresentInterfaces();
  std::cout << "HID interfaces listed: " << paths.size() << "\n";
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(path.empty());
    const PlatformHandle query = platform.OpenQuery(path);
    if (query == kNoHandle) continue;
    const std::optional<HidAttributes> attributes = platform.GetAttributes(query);
    platform.CloseHandle(query);
    if (attributes) {
      EXPECT_FALSE(attributes->vendorId == 0x2F7A && attributes->productId == 0x2F7A);
    }
  }
  CUsbHidDevice link(platform);
  EXPECT_FALSE(link.FindAndOpen());
  EXPECT_FALSE(link.Connected());
}

TEST(WindowsHidSearch, AProbeOfAPathThatIsGoneSaysAbsent) {
  WindowsHid platform;
  EXPECT_EQ(platform.ProbeAccess(
                "\\\\?\\HID#VID_2F7A&PID_2F7A#gone#{4d1e55b2-f16f-11cf-88cb-001111000030}"),
            InterfaceAccess::kAbsent);
  EXPECT_EQ(platform.OpenQuery("\\\\?\\HID#no-such-device"), kNoHandle);
}

}  // namespace
}  // namespace brelmox
