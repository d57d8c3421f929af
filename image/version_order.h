// SPDX-License-Identifier: MIT
#pragma once
// The one order of the version texts in image headers, by which "newest" is chosen in every
// front end. A text is read as runs of digits and runs of other characters, compared run by
// run from the left:
//  - two digit runs by their numbers ("10" after "9"; leading zeros do not count, so "1.01"
//    ties "1.1");
//  - two other runs by their bytes, letters compared without case ("V" ties "v");
//  - where one text has digits and the other something else, the digits are the newer ("2"
//    after "V2"); the characters between numbers are runs of their own, so "1.0.b" (".b" after
//    ".") comes after "1.0.2";
//  - a text that ends where the other goes on comes first ("1.0" before "1.0.1" and before
//    "1.0rc").
// Texts that tie (equal up to case and leading zeros) are left as the catalog lists them: the
// first one listed counts as the newer.

#include <string_view>

namespace brelmox {

// Negative when `a` is older than `b`, zero when they tie, positive when `a` is newer.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace brelmox
