// SPDX-License-Identifier: MIT
#pragma once
// Lists the HID device interfaces present now, through SetupAPI.

#include <string>
#include <vector>

namespace brelmox {

// The paths of the present HID interfaces in SetupAPI's order. An interface whose detail
// record cannot be read is left out; an empty list when the set cannot be had.
std::vector<std::string> ListPresentHidInterfaces();

}  // namespace brelmox
