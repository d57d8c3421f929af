// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "hid/platform/sim/scripted_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "hid/usb_hid_device.h"
#include "tests/hid/link_recorder.h"
#include "tests/hid/process_counts.h"

namespace brelmox {
namespace {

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
  const std::size_t threadsBefore = ProcessThreadCount();
  const std::size_t fdsBefore = ProcessHandleCount();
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
  EXPECT_EQ(ProcessThreadCount(), threadsBefore);
  EXPECT_EQ(ProcessHandleCount(), fdsBefore);
  EXPECT_EQ(bus.OpenHandleCount(), 0u);
  EXPECT_EQ(bus.LiveEventCount(), 0u);
  EXPECT_EQ(bus.StatsOf(id).writesOverlapped, 0u);
}

}  // namespace
}  // namespace brelmox
