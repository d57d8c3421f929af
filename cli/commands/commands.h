// SPDX-License-Identifier: MIT
#pragma once
// The subcommands of `brelmox`. Each takes its parsed options and the run's streams, prints
// its results, and returns an exit code; errors that end it are thrown as CliError.

#include <optional>
#include <string>
#include <vector>

#include "cli/catalog/catalog_source.h"
#include "cli/record/place_names.h"
#include "cli/system/cli_io.h"
#include "hid/platform/hid_platform.h"

namespace brelmox::cli {

struct ListOptions {
  bool json = false;
};
int RunList(const ListOptions& options, CliIo& io, HidPlatform& platform);

struct InfoOptions {
  std::string file;
  bool json = false;
};
int RunInfo(const InfoOptions& options, CliIo& io);

struct PackOptions {
  std::string model;
  std::string version;
  std::string format = "0.3";
  std::string payload;
  std::string out;
  bool force = false;
};
int RunPack(const PackOptions& options, CliIo& io);

int RunDoctor(CliIo& io, HidPlatform& platform);

struct UpdateOptions {
  std::string file;                   // empty with --latest
  bool latest = false;                // --latest: the maker's newest image for each device
  CatalogSourceOptions catalog;       // where --latest reads the maker's list
  std::vector<std::string> devices;   // --device PATH|PLACE, any number of times
  bool all = false;                   // --all
  std::optional<int> waitFor;         // --wait-for N
  bool wait = false;                  // --wait
  std::optional<double> waitSeconds;  // --wait=SECONDS; unset: no limit
  bool yes = false;
  bool json = false;
  std::optional<std::string> trace;  // --trace FILE
  bool force = false;                // --force: the trace may replace an existing file
};
int RunUpdate(const UpdateOptions& options, CliIo& io, HidPlatform& platform);

// Whether the options ask for several devices at once (--all, --device twice, --wait-for).
inline bool UpdatesSeveral(const UpdateOptions& options) {
  return options.all || options.devices.size() > 1 || options.waitFor.has_value();
}
struct StationOptions {
  std::string file;
  bool yes = false;
  bool json = false;
  std::optional<std::string> record;        // --record FILE
  std::optional<int> count;                 // --count N
  std::optional<std::string> operatorName;  // --operator NAME
  std::optional<std::string> lot;           // --lot TEXT
  bool scan = false;                        // --scan: each unit waits for its scanned label
  bool once = false;                        // --once: a unit the record says was updated is not
  PlaceNames places;                        // --places PLACE=NAME,...
};
// Every unit that the image fits updated as it is plugged in, once per plug-in (cmd_station.cpp).
int RunStation(const StationOptions& options, CliIo& io, HidPlatform& platform);

struct RecordOptions {
  std::string file;
  bool csv = false;
};
// What a station's record says: a summary, or the record as CSV (cmd_record.cpp).
int RunRecord(const RecordOptions& options, CliIo& io);

// The update of several devices side by side, each with its own link, update session and
// transfer (cmd_update_many.cpp).
int RunUpdateMany(const UpdateOptions& options, CliIo& io, HidPlatform& platform);

}  // namespace brelmox::cli
