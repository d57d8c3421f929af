// SPDX-License-Identifier: MIT
#pragma once
// What the station's record says of one finished unit: one JSON object on one line.

#include <chrono>
#include <istream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/run/device_update.h"

namespace brelmox::cli {

// The image every unit of the run receives.
struct RecordedImage {
  std::string file;     // as given on the command line
  std::string version;  // the header's version text
  std::string sha256;
};

struct UnitRecord {
  std::string run;  // the run's id
  int unit = 0;     // the unit's number in the run, from 1
  std::chrono::system_clock::time_point start;
  std::chrono::system_clock::time_point end;
  double seconds = 0;
  // Given by the line's people: nullopt when not given.
  std::optional<std::string> operatorName;
  std::optional<std::string> lot;
  std::optional<std::string> label;  // scanned for this unit
  std::optional<std::string> slot;   // the name of its place
  std::string path;
  std::string place;  // empty when the system cannot tell
  // As the device reports them; nullopt when they cannot be read or the system gives none.
  std::optional<std::string> manufacturer;
  std::optional<std::string> product;
  std::optional<std::string> serial;
  std::string model;
  UpdateEnd outcome;
};

// The record's line for the unit, without its line break.
std::string RecordLine(const UnitRecord& unit, const RecordedImage& image);

// The record's lines, each a JSON object with the fields every record line has (run, unit,
// result, outcome); nullopt when the text is not a record (or cannot be read to its end).
std::optional<std::vector<nlohmann::json>> RecordLinesOf(std::istream& text);

// Whether the text is a record that the next lines may be appended to: at least one line, all
// of them record lines.
bool IsStationRecord(std::istream& text);

// "2024-05-01T09:30:12.345Z".
std::string UtcText(std::chrono::system_clock::time_point when);

// A new run's id: 32 random hex digits.
std::string NewRunId();

}  // namespace brelmox::cli
