// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_hidraw.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "hid/platform/linux/hidraw_notice_monitor.h"
#include "hid/platform/system_platform.h"

namespace brelmox {
namespace {

// Runs the hidraw layer against the real system, paths that are no device, and an injected opener,
// then checks how uevents become notices and how the notice monitor starts and stops. No real
// device is needed: enumeration may come back empty, and the open and probe tests bring their own
// nodes or errors. The probe test passes its opener to the constructor, so errno alone decides the
// outcome. The last test goes through the monitor's whole life, from registration to the
// destructor.
TEST(LinuxHidraw, EnumeratesOnlyHidrawNodesAndNoneWhereThereAreNone) {
  const auto platform = MakeSystemHidPlatform();
  const auto paths = platform->EnumeratePresentInterfaces();
  for (const auto& path : paths) EXPECT_EQ(path.rfind("/dev/hidraw", 0), 0u) << path;

  std::error_code error;
  // The error overloads keep a missing or unreadable directory from throwing. is_empty is asked
  // only once the directory is known to exist.
  if (!std::filesystem::exists("/sys/class/hidraw", error) ||
      std::filesystem::is_empty("/sys/class/hidraw", error)) {
    EXPECT_TRUE(paths.empty());
  }
}

TEST(LinuxHidraw, QueryOpenRefusesWhatIsNoHidrawNode) {
  LinuxHidraw platform;
  for (const char* path : {"/dev/null", "/nonexistent/hidraw0", "/tmp", ""}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform.OpenQuery(path), kNoHandle);
  }
  EXPECT_FALSE(platform.GetAttributes(kNoHandle));
  EXPECT_FALSE(platform.GetProductString(kNoHandle));
  EXPECT_FALSE(platform.GetSerialNumberString(kNoHandle));
}

// Node paths could be put in place by someone else: what is no character device is no device,
// and a FIFO in a node's place must not stall the window thread.
TEST(LinuxHidraw, OpensOnlyCharacterDevicesAndNeverBlocks) {
  char dir[] = "/tmp/brelmox-hidraw-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/fifo";
  const std::string file = std::string(dir) + "/file";
  // Nobody holds the other end of this FIFO, so a plain blocking open of it would wait forever and
  // hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(file) << "x";

  LinuxHidraw platform;
  for (const std::string& path : {fifo, file}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(platform.OpenForWrite(path), kNoHandle);
    EXPECT_EQ(platform.OpenForRead(path), kNoHandle);
    EXPECT_EQ(platform.ProbeAccess(path), InterfaceAccess::kAbsent);
  }
  std::filesystem::remove_all(dir);
}

TEST(LinuxHidraw, ProbeTellsAbsentFromForbiddenFromOpenable) {
  const struct {
    int error;  // 0: the open succeeds
    InterfaceAccess expected;
  } cases[] = {
      {0, InterfaceAccess::kOpenable},          {ENOENT, InterfaceAccess::kAbsent},
      {ENODEV, InterfaceAccess::kAbsent},       {ENXIO, InterfaceAccess::kAbsent},
      {EACCES, InterfaceAccess::kNoPermission}, {EPERM, InterfaceAccess::kNoPermission},
      {EIO, InterfaceAccess::kOtherError},      {EBUSY, InterfaceAccess::kOtherError},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    LinuxHidraw platform([&](const std::string&, int) {
      // dup hands over a descriptor of its own, so closing it leaves the test's standard input
      // open.
      if (c.error == 0) return ::dup(0);
      // errno must be set last before the return, since the probe tells the cases apart by it:
      // EACCES gives kNoPermission, EIO gives kOtherError.
      errno = c.error;
      return -1;
    });
    EXPECT_EQ(platform.ProbeAccess("/dev/hidraw0"), c.expected);
  }
  EXPECT_EQ(LinuxHidraw().ProbeAccess("/nonexistent/hidraw0"), InterfaceAccess::kAbsent);
}

TEST(NoticeFromUevent, AddAndRemoveNameTheNode) {
  const auto removal = NoticeFromUevent("remove", "/dev/hidraw2");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->event, DeviceNotice::Event::kRemoveComplete);
  EXPECT_TRUE(removal->isDeviceInterface);
  EXPECT_EQ(removal->interfaceName, "/dev/hidraw2");

  const auto arrival = NoticeFromUevent("add", "/dev/hidraw2");
  ASSERT_TRUE(arrival);
  EXPECT_EQ(arrival->event, DeviceNotice::Event::kArrival);

  // Other actions give no notice, and neither does a removal without a node name, as there would
  // be nothing to match it with.
  EXPECT_FALSE(NoticeFromUevent("change", "/dev/hidraw2"));
  EXPECT_FALSE(NoticeFromUevent("bind", "/dev/hidraw2"));
  EXPECT_FALSE(NoticeFromUevent("remove", ""));
}

class CountingReceiver : public DeviceNoticeReceiver {
 public:
  void PostDeviceNotice(DeviceNotice notice) override {
    // Notices can arrive on the monitor's thread, so the list is changed only under the lock.
    std::lock_guard lock(mutex_);
    notices_.push_back(std::move(notice));
  }

 private:
  std::mutex mutex_;
  std::vector<DeviceNotice> notices_;
};

// The monitor's thread must start and stop on every path without hanging, whether or not the
// system lets it listen.
TEST(LinuxHidraw, NoticeRegistrationStartsAndStopsCleanly) {
  // Both receivers are declared outside the platform's block and so outlive it; a notice posted
  // while the destructor runs still finds a living object.
  CountingReceiver first;
  CountingReceiver second;
  {
    LinuxHidraw platform;
    platform.RegisterDeviceNotices(&first);
    platform.RegisterDeviceNotices(&second);  // replaces the receiver
    platform.RegisterDeviceNotices(nullptr);
    // A second null registration finds nothing left to stop and must still return; the next call
    // then starts again from that state.
    platform.RegisterDeviceNotices(nullptr);
    platform.RegisterDeviceNotices(&first);
  }  // the destructor stops it
}

}  // namespace
}  // namespace brelmox
