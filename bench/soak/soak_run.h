// SPDX-License-Identifier: MIT
#pragma once
// One soak run: what a seed chooses, and the whole update that follows from it.

#include <cstdint>
#include <optional>
#include <string>

namespace brelmox::soak {

enum class Fault {
  kNone,
  kLateAnswer,     // the answer to one report comes late
  kMissingAnswer,  // the answer to one report never comes
  kDoubledAnswer,  // the answer to one report comes twice
  kWrongCrc,       // the answer to one report carries a wrong CRC
  kRefusedWrite,   // one report's write is refused
  kEndlessWrite,   // one report's write never ends
  kUnplug,         // the device vanishes at one report (and may come back)
  kWindowClosed,   // the window is closed once the device has seen one report
  kStartAgain,     // Start is pressed again once the device has seen one report
};
inline constexpr int kFaultKinds = 10;
const char* FaultName(Fault fault);

// How a run ended.
enum class Outcome { kSucceeded, kTimedOut, kResetUnanswered, kDeviceGone, kClosed };
inline constexpr int kOutcomeKinds = 5;
const char* OutcomeName(Outcome outcome);

struct Choice {
  std::uint64_t seed = 0;
  std::string imageName;   // the model named in the image header
  std::u16string product;  // the device's HID strings
  std::u16string manufacturer;
  bool agency = false;      // the trigger: no reset packet at the end
  std::uint32_t pages = 0;  // 1 to 1724
  std::uint32_t payloadBytes = 0;
  std::uint32_t writeJitterUs = 0;
  std::uint32_t answerJitterUs = 0;
  std::uint32_t jitterOneIn = 1;  // the share of reports the jitter delays
  Fault fault = Fault::kNone;
  std::size_t at = 0;  // the report the fault applies to (0 is the header)
  std::uint32_t lateByMs = 0;
  bool replug = false;
};

// Everything a seed decides. `maxJitterUs` bounds the timing jitter.
Choice Choose(std::uint64_t seed, std::uint32_t maxJitterUs);
std::string Describe(const Choice& choice);

struct RunResult {
  Outcome outcome = Outcome::kSucceeded;
  std::optional<std::string> failure;  // what was wrong, if anything
};

RunResult RunOne(const Choice& choice);

}  // namespace brelmox::soak
