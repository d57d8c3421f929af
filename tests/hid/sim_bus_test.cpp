// SPDX-License-Identifier: MIT
#include "hid/platform/sim/sim_bus.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/hid/link_recorder.h"

namespace brelmox {
namespace {

// Drives SimBus directly, with no link on top, to hold the behavior the link tests build on:
// listing and access, bus places, how an unplug ends a read, and where notices go. Each test has
// its own bus, so places and paths start afresh.
TEST(SimBus, EnumeratesPresentDevicesInPlugOrderAndProbesAccess) {
  SimBus bus;
  SimDeviceInfo locked;
  locked.openable = false;
  const SimDeviceId a = bus.Plug(SimDeviceInfo{}, nullptr);
  const SimDeviceId b = bus.Plug(locked, nullptr);
  const SimDeviceId c = bus.Plug(SimDeviceInfo{}, nullptr);
  bus.Unplug(a);
  EXPECT_EQ(bus.EnumeratePresentInterfaces(),
            (std::vector<std::string>{SimBus::PathOf(b), SimBus::PathOf(c)}));
  EXPECT_EQ(bus.ProbeAccess(SimBus::PathOf(a)), InterfaceAccess::kAbsent);
  EXPECT_EQ(bus.ProbeAccess(SimBus::PathOf(b)), InterfaceAccess::kNoPermission);
  EXPECT_EQ(bus.ProbeAccess(SimBus::PathOf(c)), InterfaceAccess::kOpenable);
  EXPECT_EQ(bus.OpenForRead(SimBus::PathOf(b)), kNoHandle);
}

TEST(SimBus, GivesEachDeviceAPlaceAndKeepsAGivenOne) {
  SimBus bus;
  const SimDeviceId a = bus.Plug(SimDeviceInfo{}, nullptr);
  const SimDeviceId b = bus.Plug(SimDeviceInfo{}, nullptr);
  // A given place is kept as it is; the two devices without one are numbered 1-1.1 and 1-1.2 in
  // plug order.
  const SimDeviceId c = bus.Plug(SimDeviceInfo{.place = "2-4.1"}, nullptr);
  EXPECT_EQ(bus.BusPlace(SimBus::PathOf(a)), "1-1.1");
  EXPECT_EQ(bus.BusPlace(SimBus::PathOf(b)), "1-1.2");
  EXPECT_EQ(bus.BusPlace(SimBus::PathOf(c)), "2-4.1");
  bus.Unplug(a);
  EXPECT_EQ(bus.BusPlace(SimBus::PathOf(a)), "");
}

TEST(SimBus, UnplugEndsAReadWithNothingAndLaterCallsFail) {
  SimBus bus;
  const SimDeviceId id = bus.Plug(SimDeviceInfo{}, nullptr);
  const PlatformHandle read = bus.OpenForRead(SimBus::PathOf(id));
  const PlatformHandle write = bus.OpenForWrite(SimBus::PathOf(id));
  const PlatformEvent done = bus.CreateEvent();
  // 65 bytes hold one report: the report id and 64 data bytes.
  std::uint8_t buffer[65] = {};
  ASSERT_TRUE(bus.StartRead(read, buffer, sizeof buffer, done));

  // The unplug may come before or after the wait below begins; the read must end with 0 bytes
  // either way.
  std::thread unplug([&] { bus.Unplug(id); });
  EXPECT_EQ(bus.GetReadResult(read, done), 0u);  // waits for the read's end
  // Joined first, so that the calls below are sure to meet a removed device.
  unplug.join();
  EXPECT_FALSE(bus.StartRead(read, buffer, sizeof buffer, done));
  EXPECT_EQ(bus.StartWrite(write, buffer, sizeof buffer, done), WriteStart::kRefused);

  bus.CloseHandle(read);
  bus.CloseHandle(write);
  EXPECT_EQ(bus.GetReadResult(read, done), 0u);  // a closed handle answers at once
  bus.DestroyEvent(done);
}

TEST(SimBus, NoticesGoToTheLatestReceiverOnly) {
  SimBus bus;
  NoticeCollector first;
  NoticeCollector second;
  bus.RegisterDeviceNotices(&first);
  const SimDeviceId id = bus.Plug(SimDeviceInfo{}, nullptr);
  bus.RegisterDeviceNotices(&second);
  bus.Unplug(id);
  bus.Unplug(id);  // a second unplug posts nothing
  // With no receiver registered, the next plug reaches nobody and both collectors stay at one
  // notice.
  bus.RegisterDeviceNotices(nullptr);
  bus.Plug(SimDeviceInfo{}, nullptr);

  ASSERT_EQ(first.Notices().size(), 1u);
  EXPECT_EQ(first.Notices()[0].event, DeviceNotice::Event::kArrival);
  ASSERT_EQ(second.Notices().size(), 1u);
  EXPECT_EQ(second.Notices()[0].event, DeviceNotice::Event::kRemoveComplete);
  EXPECT_EQ(second.Notices()[0].interfaceName, SimBus::PathOf(id));
}

}  // namespace
}  // namespace brelmox
