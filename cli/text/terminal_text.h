// SPDX-License-Identifier: MIT
#pragma once
// Text that came from outside (an image file, a device's strings, a file name) made safe to
// print on a terminal: a control character or a byte that is not UTF-8 could otherwise set the
// window title, clear the screen or move the cursor. JSON output needs none of this (it escapes
// such characters itself).

#include <string>
#include <string_view>

namespace brelmox::cli {

enum class Newlines { kEscape, kKeep };

// Shows every C0 control character, DEL, every C1 control character (U+0080 to U+009F) and
// every byte that does not belong to well-formed UTF-8 as \xNN, a tab as \t; everything else,
// backslashes included, is kept as it is. With Newlines::kKeep a '\n' stays a line break (for
// the tool's own messages that hold outside text). Escaping twice changes nothing more.
std::string TerminalText(std::string_view text, Newlines newlines = Newlines::kEscape);

// The columns that terminal text (as TerminalText makes it) takes: one per character.
std::size_t Columns(std::string_view text);
// Terminal text cut to at most `width` columns, its last one then an ellipsis ("1-2.3.4…").
std::string CutToColumns(std::string_view text, std::size_t width);
// Terminal text cut or padded with spaces to exactly `width` columns.
std::string FitToColumns(std::string_view text, std::size_t width);

}  // namespace brelmox::cli
