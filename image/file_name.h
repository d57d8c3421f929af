// SPDX-License-Identifier: MIT
#pragma once
// File names are UTF-8 text in every program: Linux takes the bytes as they are, and the
// Windows programs run with the UTF-8 code page (their manifest), so their command line, drops,
// Browse and the C library's opens all speak UTF-8. The standard library's own conversion of a
// narrow name to a Windows path reads the C locale instead, which knows no UTF-8 and turns
// every letter outside ASCII into another; a name becomes a path here.

#include <filesystem>
#include <string_view>

namespace brelmox {

// The path a UTF-8 file name names. A name that is not UTF-8 on a system whose paths are UTF-16
// (from a Windows older than the manifest's code page setting, which keeps its ANSI code page)
// takes the standard library's own conversion, as before; an empty path, which names no file,
// where that fails too.
inline std::filesystem::path PathOfFileName(std::string_view name) {
  const std::u8string_view text(reinterpret_cast<const char8_t*>(name.data()), name.size());
  try {
    return std::filesystem::path(text);
  } catch (const std::filesystem::filesystem_error&) {
    try {
      return std::filesystem::path(name);
    } catch (const std::filesystem::filesystem_error&) {
      return {};
    }
  }
}

}  // namespace brelmox
