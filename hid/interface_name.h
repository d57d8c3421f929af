// SPDX-License-Identifier: MIT
#pragma once
// Interface paths as device notices name them. A system may spell a notice's path in another
// letter case than its enumeration does (Windows does), so the two are compared without regard
// to ASCII letter case.

#include <string_view>

namespace brelmox {

bool SameInterfaceName(std::string_view a, std::string_view b);

}  // namespace brelmox
