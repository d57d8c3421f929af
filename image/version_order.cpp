// SPDX-License-Identifier: MIT
#include "image/version_order.h"

#include <algorithm>
#include <cstddef>

namespace brelmox {

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Folds only ASCII letters, whatever the locale; the unsigned result orders bytes above 0x7F after
// ASCII.
unsigned char Folded(char c) {
  return static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

// The run of the same kind (digits, or anything else) that starts at `at`.
std::string_view RunAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  // `at` must lie inside `text`; the run then holds at least one character, so the caller's loop
  // advances.
  const bool digits = IsDigit(text[at]);
  while (end < text.size() && IsDigit(text[end]) == digits) ++end;
  return text.substr(at, end - at);
}

int CompareNumbers(std::string_view a, std::string_view b) {
  // Any length of number: without its leading zeros the longer one is the greater.
  a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
  // For all zeros the search gives npos, which the clamp turns into the whole length: "000"
  // becomes empty and equals "0".
  b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  // At equal length, digit order is numeric order.
  return a.compare(b);
}

int CompareTexts(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    const unsigned char x = Folded(a[i]);
    const unsigned char y = Folded(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

// Compares run by run until one differs: "1.9" against "1.10" ties on "1" and ".", then 9 < 10
// gives a negative result. Only the sign counts.
int CompareVersions(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const std::string_view x = RunAt(a, i);
    const std::string_view y = RunAt(b, j);
    const bool xDigits = IsDigit(x.front());
    const bool yDigits = IsDigit(y.front());
    int order = 0;
    if (xDigits != yDigits) {
      // Kinds alternate, so they can differ only at the first run: "1.0" ranks above "v1.0".
      order = xDigits ? 1 : -1;
    } else {
      order = xDigits ? CompareNumbers(x, y) : CompareTexts(x, y);
    }
    if (order != 0) return order;
    // Equal runs may differ in length ("02" and "2"), so each side keeps its own position.
    i += x.size();
    j += y.size();
  }
  // With all shared runs equal, the longer text is greater: "1.2.0" ranks above "1.2".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

}  // namespace brelmox
