// SPDX-License-Identifier: MIT
#include "cli/terminal_text.h"

#include <cstdint>

namespace brelmox::cli {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when there is none
// (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, a cut end).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length = 0;
  std::uint8_t low = 0x80;   // the range of the second byte, narrowed for the lead bytes that
  std::uint8_t high = 0xBF;  // would otherwise allow overlong forms, surrogates or too large values
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

// Copies text into a new string, replacing what a terminal might obey with visible escapes.
// TerminalText looks at the lead byte at each position and consumes either one byte or a whole
// UTF-8 sequence, so bytes inside a valid character are not judged alone.
void AppendEscaped(std::string& shown, std::uint8_t byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xF];
}

}  // namespace

std::string TerminalText(std::string_view text, Newlines newlines) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      shown += text[i++];
    } else if (byte == '\n' && newlines == Newlines::kKeep) {
      shown += text[i++];
    } else if (byte == '\t') {
      shown += "\\t";
      ++i;
    } else if (const std::size_t length = byte >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
               length > 0) {
      // U+0080 to U+009F are C2 80 to C2 9F: control characters too.
      const bool c1 = byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F;
      // U+0085 comes out as \xC2\x85, both bytes escaped.
      for (std::size_t k = 0; k < length; ++k) {
        if (c1) {
          AppendEscaped(shown, static_cast<std::uint8_t>(text[i + k]));
        } else {
          shown += text[i + k];
        }
      }
      i += length;
    } else {
      // Only this byte is consumed, so C3 41 gives \xC3A and the letter survives.
      AppendEscaped(shown, byte);
      ++i;
    }
  }
  return shown;
}

}  // namespace brelmox::cli
