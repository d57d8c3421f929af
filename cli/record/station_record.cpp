// SPDX-License-Identifier: MIT
#include "cli/record/station_record.h"

#include <cmath>
#include <cstdio>
#include <random>

#include "cli/text/json_codes.h"
#include "cli/text/json_lines.h"

namespace brelmox::cli {

namespace {

// Writes one unit's result as a JSON line and checks and parses such lines when they are read
// back. RecordLine builds the object in a fixed key order, with null for what is not known, and
// RecordLinesOf is its counterpart, used by IsStationRecord as well. The reader asks for four of
// the fields to be present and leaves their types to its callers. UtcText and NewRunId make the
// time and run id texts that a line carries.
nlohmann::ordered_json OrNull(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

// For a field such as place, where an empty string stands for "not known".
nlohmann::ordered_json OrNull(const std::string& text) {
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

// Seconds are rounded to one decimal: 12.34 becomes 123.4, then 123, then 12.3.
std::string RecordLine(const UnitRecord& unit, const RecordedImage& image) {
  // In the order a reader looks for them, which a plain JSON object would sort away.
  const nlohmann::ordered_json line = {{"run", unit.run},
                                       {"unit", unit.unit},
                                       {"start", UtcText(unit.start)},
                                       {"end", UtcText(unit.end)},
                                       {"seconds", std::round(unit.seconds * 10) / 10},
                                       {"result", unit.outcome.success() ? "success" : "failure"},
                                       {"outcome", unit.outcome.status},
                                       {"code", unit.outcome.Code()},
                                       {"exitCode", static_cast<int>(unit.outcome.code)},
                                       {"operator", OrNull(unit.operatorName)},
                                       {"lot", OrNull(unit.lot)},
                                       {"label", OrNull(unit.label)},
                                       {"slot", OrNull(unit.slot)},
                                       {"place", OrNull(unit.place)},
                                       {"path", unit.path},
                                       {"manufacturer", OrNull(unit.manufacturer)},
                                       {"product", OrNull(unit.product)},
                                       {"serial", OrNull(unit.serial)},
                                       {"model", unit.model},
                                       {"image", image.file},
                                       {"version", image.version},
                                       {"sha256", image.sha256}};
  // An indent of -1 keeps the object on one line. The replace handler puts U+FFFD in place of
  // invalid UTF-8, where the default would throw and lose the line. As dump is not asked for
  // ASCII, it leaves DEL and U+0080 to U+009F unescaped, so its text goes through
  // WithoutRawControls.
  return WithoutRawControls(line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<std::vector<nlohmann::json>> RecordLinesOf(std::istream& text) {
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(text, line);) {
    // With exceptions off, a line that does not parse gives a discarded value, which is not an
    // object. One such line, a blank one included, refuses the whole text.
    nlohmann::json value = nlohmann::json::parse(line, nullptr, false);
    if (!value.is_object()) return std::nullopt;
    for (const char* field : {"run", "unit", "result", "outcome"}) {
      if (!value.contains(field)) return std::nullopt;
    }
    lines.push_back(std::move(value));
  }
  // Reaching the end sets eofbit and failbit, so badbit is what tells a read error from a normal
  // end. A text with no lines gives an empty vector, not nullopt.
  if (text.bad()) return std::nullopt;
  return lines;
}

bool IsStationRecord(std::istream& text) {
  const std::optional<std::vector<nlohmann::json>> lines = RecordLinesOf(text);
  return lines && !lines->empty();
}

std::string UtcText(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  // floor rounds towards the past, so the time within the day is not negative even before 1970.
  // Finer digits are dropped: 12.3459 s prints as 12.345.
  const auto milliseconds = floor<std::chrono::milliseconds>(when);
  const auto day = floor<days>(milliseconds);
  const year_month_day date{day};
  const hh_mm_ss time{milliseconds - day};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<int>(time.hours().count()),
                static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

std::string NewRunId() {
  std::random_device random;
  std::string id;
  // Four draws of 8 hex digits make the 32. The zero padding keeps the length fixed: 0x1a2b
  // becomes "00001a2b".
  for (int i = 0; i < 4; ++i) {
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    id += part;
  }
  return id;
}

}  // namespace brelmox::cli
