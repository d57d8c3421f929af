// SPDX-License-Identifier: MIT
#pragma once
// One JSON object per line. Flushed at once by default, so that a reader of a pipe sees each
// event as it happens.

#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>

namespace brelmox::cli {

// The JSON text with DEL and the C1 controls (U+0080 to U+009F), which the serialiser leaves
// raw and some terminals obey, written as \u escapes: the same JSON value, no control byte.
inline std::string WithoutRawControls(const std::string& json) {
  std::string text;
  text.reserve(json.size());
  for (std::size_t i = 0; i < json.size(); ++i) {
    const auto byte = static_cast<unsigned char>(json[i]);
    const bool c1 = byte == 0xC2 && i + 1 < json.size() &&
                    static_cast<unsigned char>(json[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(json[i + 1]) <= 0x9F;
    if (byte != 0x7F && !c1) {
      text += json[i];
      continue;
    }
    const unsigned code = c1 ? static_cast<unsigned char>(json[++i]) : byte;
    char escaped[8];
    std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
    text += escaped;
  }
  return text;
}

inline void PrintJsonLine(std::ostream& out, const nlohmann::json& object, bool flush = true) {
  // Replace bytes that are not UTF-8 (device strings, file names) instead of throwing.
  out << WithoutRawControls(object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
      << '\n';
  if (flush) out << std::flush;
}

// A text that may be empty (a place the system cannot tell), as null when it is.
inline nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace brelmox::cli
