// SPDX-License-Identifier: MIT
#include "cli/record/record_csv.h"

#include <string>
#include <string_view>
#include <utility>

namespace brelmox::cli {

namespace {

// Every field a record line has, in its order.
constexpr const char* kColumns[] = {
    "run",      "unit",     "start", "end",   "seconds", "result", "outcome", "code",
    "exitCode", "operator", "lot",   "label", "slot",    "place",  "path",    "manufacturer",
    "product",  "serial",   "model", "image", "version", "sha256"};

// Left bare unless it holds a comma, a quote or a line break: 5" tube, long becomes "5"" tube,
// long".
std::string Quoted(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';  // a quote inside is doubled
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string Field(const nlohmann::json& line, const char* column) {
  const auto value = line.find(column);
  if (value == line.end() || value->is_null()) return "";
  // Numbers and booleans go out as their JSON text without the apostrophe, so -5 stays a number.
  if (!value->is_string()) return Quoted(value->dump());
  std::string text = value->get<std::string>();
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) {
    // Put in before the quoting, so that it lands inside the quotes: =A1,B1 becomes "'=A1,B1".
    text.insert(0, 1, '\'');
  }
  return Quoted(text);
}

}  // namespace

void WriteRecordCsv(const std::vector<nlohmann::json>& record, std::ostream& out) {
  std::string text;
  for (const char* column : kColumns) {
    if (!text.empty()) text += ',';
    text += column;
  }
  text += "\r\n";
  for (const nlohmann::json& line : record) {
    bool first = true;
    for (const char* column : kColumns) {
      // False for the first column alone, so an empty field still keeps its comma and each row has
      // as many fields as the header. Testing for empty text, as the header does, would not work
      // here, since the text already holds the header.
      if (!std::exchange(first, false)) text += ',';
      text += Field(line, column);
    }
    text += "\r\n";
  }
  out << text << std::flush;
}

}  // namespace brelmox::cli
