// SPDX-License-Identifier: MIT
// `brelmox record FILE`: what a station's record says, as a summary for people or, with --csv,
// as CSV for a spreadsheet or a line's tracking system.

#include <ostream>
#include <sstream>

#include "cli/commands/commands.h"
#include "cli/record/record_csv.h"
#include "cli/record/record_reader.h"
#include "cli/record/record_summary.h"
#include "cli/text/exit_codes.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

int RunRecord(const RecordOptions& options, CliIo& io) {
  const std::vector<nlohmann::json> record = ReadRecord(options.file, false);
  if (!options.csv) {
    WriteRecordSummary(options.file, record, io.out);
  } else if (io.outIsTerminal) {
    // The device's own strings may hold control characters, which a terminal would obey.
    std::ostringstream csv;
    WriteRecordCsv(record, csv);
    io.out << TerminalText(csv.str(), Newlines::kKeep) << std::flush;
  } else {
    WriteRecordCsv(record, io.out);
  }
  return kExitSuccess;
}

}  // namespace brelmox::cli
