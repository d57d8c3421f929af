// SPDX-License-Identifier: MIT
#include "cli/record/place_names.h"

#include <algorithm>

#include "cli/record/record_texts.h"
#include "cli/text/cli_error.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

[[noreturn]] void Refuse(const std::string& why) {
  throw CliError(kExitUsage, error_code::kBadValue, "--places: " + why);
}

// Built by appending: GCC 12 at -O3 warns falsely of overlapping copies for a literal added to
// a string in front of another.
[[noreturn]] void RefuseNotAPair(const std::string& pair) {
  std::string why = "\"";
  why += TerminalText(pair);
  why += "\" is not PLACE=NAME (1-1.2=slot1)";
  Refuse(why);
}

}  // namespace

PlaceNames ReadPlaceNames(const std::string& text) {
  PlaceNames names;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string pair = text.substr(from, comma - from);
    // One '=' between the place and its name.
    const std::size_t equals = pair.find('=');
    if (equals == std::string::npos || pair.find('=', equals + 1) != std::string::npos) {
      RefuseNotAPair(pair);
    }
    const std::string place = pair.substr(0, equals);
    const std::string name = pair.substr(equals + 1);
    RequireRecordText("--places", place);
    RequireRecordText("--places", name, kPlaceNameMost);
    if (names.contains(place)) Refuse(TerminalText(place) + " is named twice");
    if (std::any_of(names.begin(), names.end(),
                    [&](const auto& entry) { return entry.second == name; })) {
      Refuse("two places are named " + TerminalText(name));
    }
    names.emplace(place, name);
    if (comma == text.size()) return names;
    from = comma + 1;
  }
}

}  // namespace brelmox::cli
