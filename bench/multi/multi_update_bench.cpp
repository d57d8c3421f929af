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
//
// `brelmox station` with 0 or 15 finished units left plugged in: they are updated first and
// stay on the bus, then units arrive one after another, each once the last one's line is in the
// record. Reports per count left:
//  ratio: a unit's update, from its plug-in to the reset it receives last, over that with none
//    left (the goal is 1: what stays on the bus costs nothing);
//  arrival_ms: from a unit's plug-in to the first report it receives.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <thread>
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

// The lines in the station's record: units whose update has ended. Waits at most `bound` for
// `count` of them.
bool WaitForRecordLines(const std::filesystem::path& record, std::size_t count,
                        std::chrono::seconds bound) {
  for (const Clock::time_point end = Clock::now() + bound; Clock::now() < end;) {
    std::ifstream in(record);
    if (static_cast<std::size_t>(std::count(std::istreambuf_iterator<char>(in), {}, '\n')) >=
        count) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

// A unit's update time, per count left: the ratio's base.
double& UnitSecondsWithNoneLeft() {
  static double seconds = 0;
  return seconds;
}

void BM_StationWithUnitsLeft(benchmark::State& state) {
  const auto left = static_cast<std::size_t>(state.range(0));
  const auto arrivals = static_cast<std::size_t>(state.max_iterations);
  const std::filesystem::path record =
      std::filesystem::temp_directory_path() / "brelmox-multi-bench-record.jsonl";
  std::filesystem::remove(record);
  SimBus bus;
  std::vector<std::shared_ptr<SimUpdateDevice>> devices;
  const auto plug = [&] {
    devices.push_back(std::make_shared<SimUpdateDevice>(SimUpdateDevice::Timing::kFullSpeed));
    bus.Plug({}, devices.back());
    return devices.back();
  };
  for (std::size_t i = 0; i < left; ++i) plug();
  std::ostringstream out;
  std::ostringstream err;
  InterruptFlag stop;  // ends the run if a unit hangs
  CliIo io{.out = out, .err = err, .interrupt = &stop};
  int code = -1;
  std::thread station([&] {
    code = RunBrelmox({"station", "--yes", "--count", std::to_string(left + arrivals), "--record",
                       record.string(), ImageFile()},
                      io, [&bus](const auto&) { return std::make_unique<LentPlatform>(bus); });
  });
  constexpr std::chrono::seconds kBound{120};  // turns a hang into an error
  bool ok = WaitForRecordLines(record, left, kBound);
  double arrival = 0;
  double update = 0;
  for (auto _ : state) {
    if (!ok) {
      state.SkipWithError("a unit did not end within the bound");
      break;
    }
    const Clock::time_point plugged = Clock::now();
    const std::shared_ptr<SimUpdateDevice> unit = plug();
    ok = unit->WaitForReports(1, kBound);
    arrival += std::chrono::duration<double>(Clock::now() - plugged).count();
    ok = ok && unit->WaitUntil([](const UpdateDeviceModel& model) { return model.ResetReceived(); },
                               kBound);
    const double seconds = std::chrono::duration<double>(Clock::now() - plugged).count();
    update += seconds;
    state.SetIterationTime(seconds);
    ok = ok && WaitForRecordLines(record, devices.size(), kBound);
  }
  if (!ok) stop.RaiseStop();
  station.join();
  for (auto& device : devices) device->Stop();
  std::filesystem::remove(record);
  if (!ok || code != 0) {
    if (!state.error_occurred()) {
      state.SkipWithError(("exit code " + std::to_string(code) + ": " + err.str()).c_str());
    }
    return;
  }
  const double perUnit = update / static_cast<double>(arrivals);
  if (left == 0) UnitSecondsWithNoneLeft() = perUnit;
  if (UnitSecondsWithNoneLeft() > 0) state.counters["ratio"] = perUnit / UnitSecondsWithNoneLeft();
  state.counters["arrival_ms"] = arrival * 1000 / static_cast<double>(arrivals);
}
BENCHMARK(BM_StationWithUnitsLeft)
    ->Arg(0)
    ->Arg(15)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace brelmox::cli

BENCHMARK_MAIN();
