// SPDX-License-Identifier: MIT
#include "cli/text/terminal_text.h"

#include <algorithm>
#include <cstdint>

#include "session/utf8_sequence.h"

namespace brelmox::cli {
namespace {

void AppendEscaped(std::string& shown, std::uint8_t byte) {
  constexpr char kHex[] = "0123456789ABCDEF";
  shown += "\\x";
  shown += kHex[byte >> 4];
  shown += kHex[byte & 0xF];
}

// Whether the byte begins a character of UTF-8 (is not one of its continuation bytes).
bool Begins(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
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
      // A C1 character is escaped one byte at a time, so U+0085, stored as C2 85, is shown as
      // \xC2\x85.
      for (std::size_t k = 0; k < length; ++k) {
        if (c1) {
          AppendEscaped(shown, static_cast<std::uint8_t>(text[i + k]));
        } else {
          shown += text[i + k];
        }
      }
      i += length;
    } else {
      // C0 controls, DEL and malformed bytes end up here. Only one byte is consumed, so a valid
      // character right after a broken one is still recognised.
      AppendEscaped(shown, byte);
      ++i;
    }
  }
  return shown;
}

std::size_t Columns(std::string_view text) {
  // Continuation bytes add nothing, so a two-byte character such as C3 A9 counts once.
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), Begins));
}

std::string CutToColumns(std::string_view text, std::size_t width) {
  if (Columns(text) <= width) return std::string(text);
  // There is no room even for the ellipsis, and width - 1 below would wrap around.
  if (width == 0) return {};
  std::size_t kept = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    // Stops at the first byte of the character in the last column, so no character is split. For
    // "abcd" and width 3 the loop breaks at 'c', which gives "ab" and the ellipsis.
    if (Begins(text[end]) && kept++ == width - 1) break;
  }
  return std::string(text.substr(0, end)) + "\u2026";
}

std::string FitToColumns(std::string_view text, std::size_t width) {
  std::string fitted = CutToColumns(text, width);
  // The cut text never takes more than width columns, so this unsigned subtraction cannot wrap.
  fitted.append(width - Columns(fitted), ' ');
  return fitted;
}

}  // namespace brelmox::cli
