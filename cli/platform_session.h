#pragma once
// Where a run of the tool finds its devices. The program and the tests hand RunBrelmox a
// factory, so that tests can put their own bus (plugged and unplugged as they like) under the
// tool; the program hands it MakePlatformSession.

#include <functional>
#include <memory>
#include <optional>

#include "platform_choice/platform_session.h"

namespace brelmox::cli {

// Makes the platform for one run: the simulated one when `simulate` is set, else the system's.
// Throws CliError or PlatformError when it cannot.
using PlatformFactory =
    std::function<std::unique_ptr<PlatformSession>(const std::optional<SimulatedModel>& simulate)>;

}  // namespace brelmox::cli
