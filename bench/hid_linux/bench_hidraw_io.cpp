// SPDX-License-Identifier: MIT
// What the layer adds to each report, measured over a SOCK_SEQPACKET stand-in for the node (the
// device's side costs next to nothing there). A USB full-speed link carries one 64-byte report
// per 1 ms frame each way; the layer's share should be far below that.

#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>

#include "hid/platform/linux/linux_hidraw.h"
#include "protocol/report.h"

namespace brelmox {
namespace {

struct StandIn {
  int layer = -1;
  int peer = -1;
  StandIn() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) == 0) {
      layer = ends[0];
      peer = ends[1];
    }
  }
  ~StandIn() {
    ::close(layer);
    ::close(peer);
  }
};

// One output report: handed to the layer's writer, written, its completion awaited.
void BM_WriteCompletion(benchmark::State& state) {
  StandIn node;
  LinuxHidraw platform([&](const std::string&, int) { return ::dup(node.layer); });
  const PlatformHandle handle = platform.OpenForWrite("stand-in");
  const PlatformEvent done = platform.CreateEvent();
  std::array<std::uint8_t, kReportSize> report{};
  std::array<std::uint8_t, 128> received{};
  for (auto _ : state) {
    platform.StartWrite(handle, report.data(), report.size(), done);
    platform.WaitEvent(done);
    platform.ResetEvent(done);
    benchmark::DoNotOptimize(::recv(node.peer, received.data(), received.size(), 0));
  }
  platform.CloseHandle(handle);
  platform.DestroyEvent(done);
}
BENCHMARK(BM_WriteCompletion)->UseRealTime();

// One input report: sent by the device, read through the poll-driven wait, framed to 65 bytes.
void BM_ReadReport(benchmark::State& state) {
  StandIn node;
  LinuxHidraw platform([&](const std::string&, int) { return ::dup(node.layer); });
  const PlatformHandle handle = platform.OpenForRead("stand-in");
  const PlatformEvent done = platform.CreateEvent();
  const std::array<std::uint8_t, 64> sent{};
  std::array<std::uint8_t, kReportSize> buffer{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(::send(node.peer, sent.data(), sent.size(), 0));
    platform.StartRead(handle, buffer.data(), buffer.size(), done);
    platform.WaitEvent(done);
    benchmark::DoNotOptimize(platform.GetReadResult(handle, done));
    platform.ResetEvent(done);
  }
  platform.CloseHandle(handle);
  platform.DestroyEvent(done);
}
BENCHMARK(BM_ReadReport)->UseRealTime();

// Opening and closing a node: the open runs on a helper thread that the caller waits for, the
// close on the background closer. The link does this once per connection.
void BM_OpenAndClose(benchmark::State& state) {
  StandIn node;
  LinuxHidraw platform([&](const std::string&, int) { return ::dup(node.layer); });
  for (auto _ : state) {
    const PlatformHandle handle = platform.OpenForRead("stand-in");
    if (handle == kNoHandle) state.SkipWithError("the stand-in did not open");
    platform.CloseHandle(handle);
  }
}
BENCHMARK(BM_OpenAndClose)->UseRealTime();

}  // namespace
}  // namespace brelmox
