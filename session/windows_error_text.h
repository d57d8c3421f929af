// SPDX-License-Identifier: MIT
#pragma once
// What Windows says of one of its error codes, as the tool and the support logs quote it after
// a path and a colon: the system's own words, without the line end and the full stop they come
// with. Windows only.

#include <cstdint>
#include <string>

namespace brelmox {

std::string WindowsErrorText(std::uint32_t code);

}  // namespace brelmox
