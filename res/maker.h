#pragma once
// The maker's name and web address, shown by the desktop dialog, its About box and the
// command-line tool. Defined here once so that every front end shows the same.

#include <string_view>

namespace brelmox::maker {

inline constexpr std::string_view kCompanyName = "Brelmox Devices Ltd.";
// The web address as the link texts show it: short enough for the narrow link controls.
inline constexpr std::string_view kWebAddress = "www.example.com";
// What a click on a link text opens in the system's browser.
inline constexpr std::string_view kWebUrl = "https://www.example.com/";

}  // namespace brelmox::maker
