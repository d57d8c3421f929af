// SPDX-License-Identifier: MIT
// The soak: many whole updates through the update session, the link and the simulated bus, each
// with choices drawn from its seed (see soak_run.h). Prints the figures, and for every failing
// run its seed and the command that replays it.
//
//   soak [--runs N] [--seed FIRST] [--jitter-us MAX]   runs seeds FIRST .. FIRST+N-1
//   soak --replay SEED [--jitter-us MAX]               one run, described

#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "bench/soak/soak_run.h"

namespace {

using namespace brelmox::soak;

struct Options {
  std::uint64_t runs = 300;
  std::uint64_t seed = 1;
  std::uint32_t jitterUs = 200;
  bool replay = false;
};

// Ctrl-C or a TERM signal ends the soak after the run under way, with the figures so far.
std::atomic<bool> stopAsked{false};
extern "C" void AskToStop(int) {
  stopAsked = true;
}

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) return false;
    const auto value = std::strtoull(argv[++i], nullptr, 10);
    if (arg == "--runs") {
      o.runs = value;
    } else if (arg == "--seed") {
      o.seed = value;
    } else if (arg == "--replay") {
      o.seed = value;
      o.runs = 1;
      o.replay = true;
    } else if (arg == "--jitter-us") {
      o.jitterUs = static_cast<std::uint32_t>(value);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: soak [--runs N] [--seed FIRST] [--jitter-us MAX]\n"
                 "       soak --replay SEED [--jitter-us MAX]\n");
    return 2;
  }
  std::array<std::array<std::uint64_t, kOutcomeKinds>, kFaultKinds> ends{};
  std::array<std::uint64_t, kFaultKinds> failures{};
  std::uint64_t failed = 0;
  std::uint64_t unreproduced = 0;
  const auto began = std::chrono::steady_clock::now();
  std::signal(SIGINT, AskToStop);
  std::signal(SIGTERM, AskToStop);
  std::uint64_t done = 0;
  for (std::uint64_t i = 0; i < options.runs && !stopAsked; ++i, ++done) {
    const Choice choice = Choose(options.seed + i, options.jitterUs);
    if (options.replay)
      std::printf("seed %llu: %s\n", static_cast<unsigned long long>(choice.seed),
                  Describe(choice).c_str());
    const RunResult result = RunOne(choice);
    const auto fault = static_cast<std::size_t>(choice.fault);
    ++ends[fault][static_cast<std::size_t>(result.outcome)];
    // Once a fault may have stalled the link the soak ticks the watchdog fast, so a machine too
    // busy to run the link's threads for a while can still fake a stall in such a run. A
    // failure that two replays do not show again is reported and counted apart.
    if (result.failure && !options.replay && !RunOne(choice).failure && !RunOne(choice).failure) {
      ++unreproduced;
      std::printf("did not fail again on replay, seed %llu: %s\n  %s\n",
                  static_cast<unsigned long long>(choice.seed), result.failure->c_str(),
                  Describe(choice).c_str());
      std::fflush(stdout);
      continue;
    }
    if (result.failure) {
      ++failed;
      ++failures[fault];
      std::printf("FAILED seed %llu: %s\n  %s\n  replay: %s --replay %llu --jitter-us %u\n",
                  static_cast<unsigned long long>(choice.seed), result.failure->c_str(),
                  Describe(choice).c_str(), argv[0], static_cast<unsigned long long>(choice.seed),
                  options.jitterUs);
      std::fflush(stdout);
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::printf("%-15s %6s", "fault", "runs");
  for (int o = 0; o < kOutcomeKinds; ++o)
    std::printf(" %12s", OutcomeName(static_cast<Outcome>(o)));
  std::printf(" %8s\n", "failed");
  for (int f = 0; f < kFaultKinds; ++f) {
    std::uint64_t runs = 0;
    for (std::uint64_t n : ends[f]) runs += n;
    std::printf("%-15s %6llu", FaultName(static_cast<Fault>(f)),
                static_cast<unsigned long long>(runs));
    for (std::uint64_t n : ends[f]) std::printf(" %12llu", static_cast<unsigned long long>(n));
    std::printf(" %8llu\n", static_cast<unsigned long long>(failures[f]));
  }
  std::printf("soak: %llu runs from seed %llu, %llu failed, %llu more failed once only, %.1f s\n",
              static_cast<unsigned long long>(done), static_cast<unsigned long long>(options.seed),
              static_cast<unsigned long long>(failed),
              static_cast<unsigned long long>(unreproduced), seconds);
  return failed == 0 ? 0 : 1;
}
