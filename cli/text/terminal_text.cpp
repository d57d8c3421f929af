// SPDX-License-Identifier: MIT
#include "cli/text/terminal_text.h"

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
      for (std::size_t k = 0; k < length; ++k) {
        if (c1) {
          AppendEscaped(shown, static_cast<std::uint8_t>(text[i + k]));
        } else {
          shown += text[i + k];
        }
      }
      i += length;
    } else {
      AppendEscaped(shown, byte);
      ++i;
    }
  }
  return shown;
}

}  // namespace brelmox::cli
