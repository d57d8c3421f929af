// SPDX-License-Identifier: MIT
#include "session/json_line.h"

#include <cstdio>
#include <utility>

#include "session/utf8_sequence.h"

namespace brelmox {
namespace {

// Builds one JSON object as text. Each field method has Key write the comma and the name, then
// appends its value, and Take closes the object. Keys and text values alike go through JsonString,
// which walks the bytes and copies, escapes or replaces them.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

void AppendEscape(std::string& out, unsigned code) {
  // Room for the backslash, the u, four hex digits and the terminating null: seven characters.
  char escaped[8];
  std::snprintf(escaped, sizeof escaped, "\\u%04x", code);
  out += escaped;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x80) {
      if (byte == '"' || byte == '\\') {
        out += '\\';
        out += static_cast<char>(byte);
      } else if (byte < 0x20 || byte == 0x7F) {
        AppendEscape(out, byte);
      } else {
        out += static_cast<char>(byte);
      }
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(text.substr(i));
    if (length == 0) {
      out += kReplacement;
      // Skips a single byte, so a good character right after a stray byte is still read.
      ++i;
    } else if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      AppendEscape(out, static_cast<unsigned char>(text[i + 1]));  // a C1 control
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  out += '"';
  return out;
}

void JsonLine::Key(std::string_view key) {
  // The text starts as the lone opening brace, so a greater length means that a field precedes
  // this one.
  if (text_.size() > 1) text_ += ',';
  text_ += JsonString(key);
  text_ += ':';
}

JsonLine& JsonLine::Text(std::string_view key, std::string_view value) {
  Key(key);
  text_ += JsonString(value);
  return *this;
}

JsonLine& JsonLine::Number(std::string_view key, std::uint64_t value) {
  Key(key);
  text_ += std::to_string(value);
  return *this;
}

JsonLine& JsonLine::Seconds(std::string_view key, double seconds) {
  Key(key);
  char number[32];
  std::snprintf(number, sizeof number, "%.6f", seconds);
  text_ += number;
  return *this;
}

std::string JsonLine::Take() {
  text_ += "}\n";
  return std::move(text_);
}

}  // namespace brelmox
