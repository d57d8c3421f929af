// SPDX-License-Identifier: MIT
#pragma once
// One JSON object on one line, built field by field with the standard library alone, for the
// traces and logs the core writes. Texts from outside (device strings, file names) may hold any
// bytes: what is not UTF-8 becomes U+FFFD, and no control character is left raw (C0, DEL and
// C1 are written as \u escapes), so a log shown in a terminal cannot steer it.

#include <cstdint>
#include <string>
#include <string_view>

namespace brelmox {

class JsonLine {
 public:
  JsonLine& Text(std::string_view key, std::string_view value);
  JsonLine& Number(std::string_view key, std::uint64_t value);
  // Seconds with six decimals (microseconds).
  JsonLine& Seconds(std::string_view key, double seconds);
  // The object, closed, with its line end; once.
  std::string Take();

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace brelmox
