// SPDX-License-Identifier: MIT
#include "hid/hid_string.h"

#include <gtest/gtest.h>

#include <string>

namespace brelmox {
namespace {

struct TextCase {
  std::u16string utf16;
  std::string text;
};

TEST(HidStringToText, ConvertsToLatin1AndUpperCasesAsciiLetters) {
  const TextCase cases[] = {
      {u"", ""},
      {u"kv874c dfu", "KV874C DFU"},
      {u"Qarvelt", "QARVELT"},
      // Latin-1 characters keep their byte (and only a..z are upper-cased).
      {u"caf\u00e9", "CAF\xE9"},
      // Characters outside Latin-1 become the default character, a surrogate pair only once.
      {u"a\u20acb", "A?B"},
      {u"x\U0001F600y", "X?Y"},
      {u"\xD800z", "?Z"},  // a lone surrogate
      // The text ends at its first NUL.
      {std::u16string(u"ab\0cd", 5), "AB"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(HidStringToText(c.utf16), c.text);
}

TEST(HidStringToText, KeepsAtMost130CodeUnits) {
  EXPECT_EQ(HidStringToText(std::u16string(200, u'a')), std::string(kHidStringMaxUnits, 'A'));
}

}  // namespace
}  // namespace brelmox
