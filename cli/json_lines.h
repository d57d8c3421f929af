// SPDX-License-Identifier: MIT
#pragma once
// One JSON object per line. Flushed at once by default, so that a reader of a pipe sees each
// event as it happens.

#include <nlohmann/json.hpp>
#include <ostream>

namespace brelmox::cli {

inline void PrintJsonLine(std::ostream& out, const nlohmann::json& object, bool flush = true) {
  // Replace bytes that are not UTF-8 (device strings, file names) instead of throwing.
  out << object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
  if (flush) out << std::flush;
}

// A text that may be empty (a place the system cannot tell), as null when it is.
inline nlohmann::json TextOrNull(const std::string& text) {
  return text.empty() ? nlohmann::json(nullptr) : nlohmann::json(text);
}

}  // namespace brelmox::cli
