// SPDX-License-Identifier: MIT
#pragma once
// The device's end of a USB HID gadget (/dev/hidgN): 64-byte reports in, 64-byte reports out,
// with a time-out on every wait. A read blocked on the gadget node is not woken when the gadget
// is unplugged, so nothing here waits without a limit.

#include <array>
#include <cstdint>
#include <string>

namespace brelmox::vm {

using Report = std::array<std::uint8_t, 64>;

class HidgEndpoint {
 public:
  enum class Result { kOk, kTimeout, kError };

  explicit HidgEndpoint(const std::string& path);
  ~HidgEndpoint();
  HidgEndpoint(const HidgEndpoint&) = delete;
  HidgEndpoint& operator=(const HidgEndpoint&) = delete;

  bool IsOpen() const { return fd_ >= 0; }
  // Waits up to `timeoutMs` for one report from the host.
  Result Read(Report& report, int timeoutMs);
  // Waits up to `timeoutMs` until the gadget takes one report for the host.
  Result Write(const Report& report, int timeoutMs);

 private:
  int fd_ = -1;
};

}  // namespace brelmox::vm
