// SPDX-License-Identifier: MIT
#include "cli/record/record_summary.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>

#include "cli/record/record_reader.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

// Counts a record's lines in one pass and lays the counts out as aligned tables, followed by a
// list of the failures if there are any. The maps gather the totals by outcome and by operator and
// lot, and their key order is the order of the rows. Keys are stored as Shown returns them, so the
// widths are measured on the very text that is printed. Everything is built in a string stream and
// reaches the output in one piece at the end.
struct Tally {
  std::size_t updated = 0;
  std::size_t failed = 0;
};

// Any other result, even a missing one, counts as a failure, so updated and failed add up to the
// number of lines.
bool Succeeded(const nlohmann::json& line) {
  return TextField(line, "result") == "success";
}

// A text of the record as the screen shows it; "-" when the line has none.
std::string Shown(const nlohmann::json& line, const char* field) {
  const std::string text = TextField(line, field);
  return text.empty() ? "-" : TerminalText(text);
}

// The target width is at least the text's own, so a text wider than its column is not asked to
// shrink. Two spaces then part it from the next column.
std::string Padded(const std::string& text, std::size_t columns) {
  return FitToColumns(text, std::max(columns, Columns(text))) + "  ";
}

}  // namespace

void WriteRecordSummary(const std::string& file, const std::vector<nlohmann::json>& record,
                        std::ostream& out) {
  std::set<std::string> runs;
  Tally all;
  std::map<std::string, std::size_t> outcomes;
  std::map<std::pair<std::string, std::string>, Tally> byPeople;
  for (const nlohmann::json& line : record) {
    // Lines whose run is not a text all add "" and so count together as one run.
    runs.insert(TextField(line, "run"));
    // The first line of a pair creates its Tally at zero. Lines without an operator or lot are
    // grouped under "-".
    Tally& people = byPeople[{Shown(line, "operator"), Shown(line, "lot")}];
    ++(Succeeded(line) ? all.updated : all.failed);
    ++(Succeeded(line) ? people.updated : people.failed);
    ++outcomes[Shown(line, "outcome")];
  }
  std::ostringstream text;
  text << TerminalText(file) << ": " << record.size() << (record.size() == 1 ? " unit" : " units")
       << " in " << runs.size() << (runs.size() == 1 ? " run" : " runs") << ", " << all.updated
       << " updated, " << all.failed << " failed\n";

  text << "\nBy outcome:\n";
  std::size_t outcomeWidth = 0;
  for (const auto& [outcome, count] : outcomes)
    outcomeWidth = std::max(outcomeWidth, Columns(outcome));
  for (const auto& [outcome, count] : outcomes) {
    text << "  " << Padded(outcome, outcomeWidth) << count << '\n';
  }

  text << "\nBy operator and lot:\n";
  std::size_t operatorWidth = Columns("Operator");
  std::size_t lotWidth = Columns("Lot");
  for (const auto& [people, tally] : byPeople) {
    operatorWidth = std::max(operatorWidth, Columns(people.first));
    lotWidth = std::max(lotWidth, Columns(people.second));
  }
  text << "  " << Padded("Operator", operatorWidth) << Padded("Lot", lotWidth)
       << "Updated  Failed\n";
  for (const auto& [people, tally] : byPeople) {
    // 7 is the width of the heading "Updated"; with the two spaces from Padded, the failed count
    // starts under "Failed".
    text << "  " << Padded(people.first, operatorWidth) << Padded(people.second, lotWidth)
         << Padded(std::to_string(tally.updated), 7) << tally.failed << '\n';
  }

  if (all.failed == 0) {
    out << text.str() << std::flush;
    return;
  }
  text << "\nFailures:\n";
  for (const nlohmann::json& line : record) {
    if (Succeeded(line)) continue;
    const std::string slot = TextField(line, "slot");
    // The unit is printed as JSON, whatever its type. Indexing a const object needs the key to
    // exist, which RecordLinesOf has checked for lines that come from ReadRecord.
    text << "  " << Shown(line, "end") << "  unit " << line["unit"].dump() << "  "
         << (slot.empty() ? Shown(line, "place")
                          : TerminalText(slot) + " (" + Shown(line, "place") + ")")
         << "  serial " << Shown(line, "serial") << "  label " << Shown(line, "label") << ": "
         << Shown(line, "outcome") << " (" << Shown(line, "code") << ")\n";
  }
  out << text.str() << std::flush;
}

}  // namespace brelmox::cli
