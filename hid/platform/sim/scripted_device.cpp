// SPDX-License-Identifier: MIT
#include "hid/platform/sim/scripted_device.h"

namespace brelmox {

std::vector<ScriptedDevice::Report> ScriptedDevice::Received() const {
  MutexLock lock(mutex_);
  return received_;
}

bool ScriptedDevice::WaitForReceived(std::size_t count, std::chrono::milliseconds bound) const {
  MutexLock lock(mutex_);
  return arrived_.wait_for(lock.ForWait(), bound,
                           [&]() REQUIRES(mutex_) { return received_.size() >= count; });
}

SimWriteEnd ScriptedDevice::OnOutputReport(SimBus& bus, SimDeviceId device,
                                           std::span<const std::uint8_t> report) {
  {
    // The lock covers only the append. The echo and whatever it wakes run without it, so a thread
    // calling Received or WaitForReceived is not held up by the bus.
    MutexLock lock(mutex_);
    received_.emplace_back(report.begin(), report.end());
  }
  // Waiters wake before the write ends, so StartWrite may still be running then.
  arrived_.notify_all();
  if (echo_.load()) bus.SendInput(device, report);
  return writeEnd_.load();
}

}  // namespace brelmox
