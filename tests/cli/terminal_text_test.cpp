// SPDX-License-Identifier: MIT
// Outside text shown on a terminal: control characters and bytes that are not UTF-8 become
// visible escapes; everything else stays as it was.

#include "cli/text/terminal_text.h"

#include <gtest/gtest.h>

namespace brelmox::cli {
namespace {

TEST(TerminalText, EscapesControlsAndBrokenUtf8AndKeepsTheRest) {
  const struct {
    std::string_view given;
    std::string_view shown;
  } cases[] = {
      {"KV874C V1.34", "KV874C V1.34"},
      {"\x1b]0;owned\x07", "\\x1B]0;owned\\x07"},  // a title-setting sequence
      {"\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},        // clear the screen, cursor home
      {"a\tb\rc\nd\x7f", "a\\tb\\x0Dc\\x0Ad\\x7F"},
      {std::string_view("nul\0end", 7), "nul\\x00end"},
      {"\xc2\x9b"
       "31m",
       "\\xC2\\x9B31m"},  // the C1 CSI as UTF-8
      {"Blitz \xc3\xa4 \xe2\x82\xac \xf0\x9f\x93\xb7",
       "Blitz \xc3\xa4 \xe2\x82\xac \xf0\x9f\x93\xb7"},
      {"\xff\xfe", "\\xFF\\xFE"},                               // never UTF-8
      {"cut \xe2\x82", "cut \\xE2\\x82"},                       // a sequence cut short
      {"\xc0\xaf \xe0\x80\xaf", "\\xC0\\xAF \\xE0\\x80\\xAF"},  // overlong forms
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},                      // a surrogate
      {"\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},             // past U+10FFFF
      {"C:\\fw\\x.dfu", "C:\\fw\\x.dfu"},                       // backslashes stay
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.given));
    EXPECT_EQ(TerminalText(c.given), c.shown);
    EXPECT_EQ(TerminalText(TerminalText(c.given)), c.shown);  // escaping twice adds nothing
  }
}

TEST(TerminalText, KeepsLineBreaksOnlyWhenAsked) {
  EXPECT_EQ(TerminalText("one\ntwo\x1b[K", Newlines::kKeep), "one\ntwo\\x1B[K");
  EXPECT_EQ(TerminalText("one\ntwo", Newlines::kEscape), "one\\x0Atwo");
}

// Names cut to a column's width count characters, not bytes, and say that they were cut.
TEST(TerminalText, CutsToColumnsWithAnEllipsis) {
  struct Case {
    const char* given;
    std::size_t width;
    const char* cut;
    const char* fitted;
  };
  const Case cases[] = {
      {"1-2.3", 8, "1-2.3", "1-2.3   "},
      {"1-2.3.4.5.6", 8, "1-2.3.4\xe2\x80\xa6", "1-2.3.4\xe2\x80\xa6"},
      {"Bl\xc3\xbctenwei\xc3\x9f", 10, "Bl\xc3\xbctenwei\xc3\x9f", "Bl\xc3\xbctenwei\xc3\x9f"},
      {"Bl\xc3\xbctenwei\xc3\x9f", 4, "Bl\xc3\xbc\xe2\x80\xa6", "Bl\xc3\xbc\xe2\x80\xa6"},
      {"abc", 0, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.given) + " in " + std::to_string(c.width));
    EXPECT_EQ(CutToColumns(c.given, c.width), c.cut);
    EXPECT_EQ(FitToColumns(c.given, c.width), c.fitted);
    EXPECT_EQ(Columns(FitToColumns(c.given, c.width)), c.width);
  }
}

}  // namespace
}  // namespace brelmox::cli
