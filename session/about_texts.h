// SPDX-License-Identifier: MIT
#pragma once
// The About box's own texts, the same in every front end; the maker's name and address come
// from res/maker.h.

#include <string_view>

namespace brelmox::about_text {

inline constexpr std::string_view kTitle = "ABOUT";
inline constexpr std::string_view kVersion = "Brelmox Updater  Version:1.34";

}  // namespace brelmox::about_text
