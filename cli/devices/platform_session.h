// SPDX-License-Identifier: MIT
#pragma once
// Where a run of the tool finds its devices. The program and the tests hand RunBrelmox a
// factory, so that tests can put their own bus (plugged and unplugged as they like) under the
// tool; the program hands it the simulated bus or the system platform of platform_choice/.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform_choice/platform_session.h"

namespace brelmox::cli {

// Makes the platform for one run: a simulated bus with the devices `--simulate` names, or the
// system's when it names none. Throws CliError or PlatformError when it cannot.
using PlatformFactory =
    std::function<std::unique_ptr<PlatformSession>(const std::vector<SimulatedDevice>& simulate)>;

// A session that lends a platform its caller owns (a test's or a benchmark's bus).
class LentPlatform final : public PlatformSession {
 public:
  explicit LentPlatform(HidPlatform& platform) : platform_(platform) {}
  HidPlatform& Platform() override { return platform_; }

 private:
  HidPlatform& platform_;
};

}  // namespace brelmox::cli
