// SPDX-License-Identifier: MIT
// `brelmox update --all` over 1, 2, 4, 8 and 16 simulated flash units, and `brelmox station
// --count N` over 1 and 16 plugged in at once, each unit behind its own USB full-speed link (one
// 64-byte report per 1 ms frame each way), as the tool runs it: one link, session and transfer
// per device, side by side.
//
// Reports per device count:
//  ratio: the run's wall time over that of one device with the same command (the devices share
//    nothing but the process, so the goal is 1 at any count);
//  cpu_per_device: the process's CPU seconds per device per second of update;
//  cpu_ms_per_unit: the process's CPU milliseconds per device updated.
// Both CPU figures include the simulated devices' own scheduler threads, so they overstate the
// host's share.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "cli/commands/brelmox_cli.h"
#include "hid/platform/sim/device/sim_update_device.h"
#include "hid/platform/sim/sim_bus.h"
#include "image/image_writer.h"

namespace brelmox::cli {
namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kPages = 64;

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const std::string& ImageFile() {
  static const std::string path = [] {
    const auto file = std::filesystem::temp_directory_path() / "brelmox-multi-bench.dfu";
    std::vector<std::uint8_t> payload(kPages * 1024);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 13);
    const std::vector<std::uint8_t> bytes = BuildImageFile(
        {.formatTag = "0.3", .name = "KV874C", .version = "V1.0", .payload = payload});
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.string();
  }();
  return path;
}

// The wall time of one device's run, per command.
double& OneDeviceSeconds(bool station) {
  static double seconds[2] = {0, 0};
  return seconds[station ? 1 : 0];
}

void RunMany(benchmark::State& state, bool station) {
  const auto count = static_cast<int>(state.range(0));
  const std::vector<std::string> args =
      station ? std::vector<std::string>{"station", "--yes", "--count", std::to_string(count),
                                         ImageFile()}
              : std::vector<std::string>{"update", "--yes", "--all", ImageFile()};
  double wall = 0;
  double cpu = 0;
  for (auto _ : state) {
    SimBus bus;
    std::vector<std::shared_ptr<SimUpdateDevice>> devices;
    for (int i = 0; i < count; ++i) {
      devices.push_back(std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed));
      bus.Plug({}, devices.back());
    }
    std::ostringstream out;
    std::ostringstream err;
    CliIo io{.out = out, .err = err};
    const double cpuBefore = ProcessCpuSeconds();
    const Clock::time_point began = Clock::now();
    const int code =
        RunBrelmox(args, io, [&bus](const auto&) { return std::make_unique<LentPlatform>(bus); });
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    cpu += ProcessCpuSeconds() - cpuBefore;
    wall += seconds;
    state.SetIterationTime(seconds);
    for (auto& device : devices) device->Stop();
    if (code != 0)
      state.SkipWithError(("exit code " + std::to_string(code) + ": " + err.str()).c_str());
  }
  const double perRun = wall / static_cast<double>(state.iterations());
  if (count == 1) OneDeviceSeconds(station) = perRun;
  if (OneDeviceSeconds(station) > 0) state.counters["ratio"] = perRun / OneDeviceSeconds(station);
  state.counters["seconds"] = perRun;
  state.counters["cpu_per_device"] = cpu / (wall * count);
  state.counters["cpu_ms_per_unit"] =
      cpu * 1000 / (static_cast<double>(state.iterations()) * count);
}

void BM_UpdateAll(benchmark::State& state) {
  RunMany(state, false);
}
BENCHMARK(BM_UpdateAll)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

void BM_Station(benchmark::State& state) {
  RunMany(state, true);
}
BENCHMARK(BM_Station)
    ->Arg(1)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brelmox::cli

BENCHMARK_MAIN();
