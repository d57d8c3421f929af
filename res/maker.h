#pragma once
// The maker's name and web address, shown by the desktop dialog, its About box and the
// command-line tool. Defined here once so that every front end shows the same.

#include <string_view>

namespace brelmox::maker {

inline constexpr std::string_view kCompanyName = "Brelmox Devices Ltd.";
// Opened in the system's browser when the user clicks the link text.
inline constexpr std::string_view kWebAddress = "https://www.example.com/brelmox";

}  // namespace brelmox::maker
