// SPDX-License-Identifier: MIT
#include "cli/record/record_texts.h"

#include <cstdint>

#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"
#include "session/utf8_sequence.h"

namespace brelmox::cli {

// Walks the text one UTF-8 sequence at a time and reports the first reason found to refuse it;
// RequireRecordText turns that reason into a usage error. The limit counts code points, not bytes:
// "é" takes two bytes but adds one to the count.
std::optional<std::string> WhyNotRecordText(const std::string& text, std::size_t most) {
  if (text.empty()) return "empty";
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++characters) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte < 0x20 || byte == 0x7F) return "it holds a control character";
    if (byte < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8SequenceLength(std::string_view(text).substr(i));
    if (length == 0) return "it is not UTF-8 text";
    // U+0080 to U+009F are control characters too, encoded as C2 80 to C2 9F; C2 A0 passes. The
    // nonzero length means that the second byte exists.
    if (byte == 0xC2 && static_cast<std::uint8_t>(text[i + 1]) <= 0x9F) {
      return "it holds a control character";
    }
    i += length;
  }
  // Safe to index at both ends because the empty text was turned away at the top.
  if (text.front() == ' ' || text.back() == ' ') return "it begins or ends with a space";
  if (characters > most) return "longer than " + std::to_string(most) + " characters";
  return std::nullopt;
}

void RequireRecordText(const std::string& option, const std::string& text, std::size_t most) {
  if (const std::optional<std::string> why = WhyNotRecordText(text, most)) {
    throw CliError(kExitUsage, error_code::kBadValue,
                   option + ": \"" + TerminalText(text) + "\" cannot go into the record: " + *why);
  }
}

}  // namespace brelmox::cli
