#include <dirent.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hid/platform/sim/scripted_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/usb_hid_device.h"
#include "tests/hid/link_recorder.h"

namespace brelmox {
namespace {

// Entries in a /proc directory: the process's threads or its open file descriptors.
std::size_t CountEntries(const char* directory) {
  std::size_t count = 0;
  if (DIR* dir = opendir(directory)) {
    while (const dirent* entry = readdir(dir)) {
      if (entry->d_name[0] != '.') ++count;
    }
    closedir(dir);
  }
  return count;
}

// Many connect, write, close cycles, half of them closed while the device is still answering
// and the reader is writing back from its callback: nothing may pile up, nothing may hang.
TEST(LinkStress, ThousandCyclesLeaveNoThreadsHandlesOrEventsBehind) {
  SimBus bus;
  auto device = std::make_shared<ScriptedDevice>();
  device->SetEcho(true);
  const SimDeviceId id = bus.Plug(SimDeviceInfo{}, device);
  NoticeCollector notices;

  // One cycle first: a sanitizer runtime may start a helper thread of its own with the first
  // thread the process makes, and that thread must not count as one the link left behind.
  {
    CUsbHidDevice warmUp(bus);
    ASSERT_TRUE(warmUp.FindAndOpen());
    warmUp.StartWorkers(&notices);
    warmUp.Close();
  }
  const std::size_t threadsBefore = CountEntries("/proc/self/task");
  const std::size_t fdsBefore = CountEntries("/proc/self/fd");
  {
    CUsbHidDevice link(bus);
    LinkRecorder recorder;
    recorder.Attach(link);
    recorder.AnswerEachReadWith(ReportFilledWith(0x5A));
    const std::vector<std::uint8_t> report = ReportFilledWith(0x55);
    for (int cycle = 0; cycle < 1000; ++cycle) {
      ASSERT_TRUE(link.FindAndOpen());
      link.StartWorkers(&notices);
      const std::size_t reads = recorder.Reads().size();
      link.Write(report.data(), static_cast<std::uint8_t>(report.size()));
      if (cycle % 2 == 0) {
        ASSERT_TRUE(recorder.WaitFor(reads + 1, 0));
      }
      link.Close();
    }
  }
  EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
  EXPECT_EQ(CountEntries("/proc/self/fd"), fdsBefore);
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
  EXPECT_EQ(bus.LiveEventCount(), 0u);
  EXPECT_EQ(bus.StatsOf(id).writesOverlapped, 0u);
}

}  // namespace
}  // namespace brelmox
