// SPDX-License-Identifier: MIT
#pragma once
// The names a line gives the USB places of its sockets (`--places 1-1.2=slot1,1-1.3=slot2`), so
// that the screen and the record name a unit's slot as the people at the line do.

#include <map>
#include <string>

namespace brelmox::cli {

inline constexpr std::size_t kPlaceNameMost = 32;  // characters

using PlaceNames = std::map<std::string, std::string>;  // place -> its name

// Throws CliError(kExitUsage, bad-value) "--places: ..." for a text that is not PLACE=NAME
// pairs joined by commas, a place named twice or two places under one name.
PlaceNames ReadPlaceNames(const std::string& text);

}  // namespace brelmox::cli
