// SPDX-License-Identifier: MIT
#pragma once
// What the station decides of a unit that is about to be started, for a line that traces its
// units: with scanned labels (`--scan`) each unit waits for the next label typed on the input
// and is bound to it; with `--once` a unit whose serial number or label already has a successful
// line in the record (or was updated earlier in the run) is left alone; and a place that the line
// named (`--places`) is shown and recorded under its name.

#include <deque>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cli/devices/device_listing.h"
#include "cli/record/place_names.h"

namespace brelmox::cli {

class UnitGate {
 public:
  struct Rules {
    bool scan = false;
    bool once = false;
    PlaceNames places;
  };
  // `record`: the lines of the run's record as they stood at its start.
  UnitGate(Rules rules, const std::vector<nlohmann::json>& record);

  struct Admission {
    enum class Kind {
      kStart,      // update it now
      kLeftAlone,  // `reason` says why
      kNoLabel,    // it waits for a label: Ready() hands it back once one is scanned
    };
    Kind kind = Kind::kStart;
    std::string reason;
    std::optional<std::string> label;  // with --scan: the label it is bound to
  };
  Admission Admit(const ListedDevice& device);

  // A line typed on the input, as a label for the next unit: what to tell the user of it, or
  // nullopt when there is nothing to (an empty line, or a label that a waiting unit takes at
  // once: the unit's start tells it).
  std::optional<std::string> Scanned(const std::string& line);
  // A unit that waited for a label and now has one, to be admitted again.
  std::optional<ListedDevice> Ready();
  // The unit at `path` left the bus: it waits no longer.
  void Left(const std::string& path);
  // How the unit bound to `label` (if any) ended: a success makes its serial and label updated
  // (for --once); a failure frees its label for its next try.
  void Ended(const ListedDevice& device, const std::optional<std::string>& label, bool success,
             const std::string& endUtc);

  // The name of `place`, nullopt when the line gave it none.
  std::optional<std::string> SlotOf(const std::string& place) const;
  bool Scanning() const { return rules_.scan; }

 private:
  // "already updated on 2024-05-01 09:30:12 UTC" when a successful line holds the unit with this
  // serial or label; nullopt when none does or --once is not given.
  std::optional<std::string> UpdatedOn(const std::map<std::string, std::string>& updated,
                                       const std::optional<std::string>& key) const;

  const Rules rules_;
  std::map<std::string, std::string> updatedSerials_;  // serial -> end of its successful line
  std::map<std::string, std::string> updatedLabels_;
  std::deque<std::string> labels_;    // scanned, waiting for their units
  std::set<std::string> taken_;       // scanned in this run: waiting, bound or updated
  std::deque<ListedDevice> waiting_;  // units that arrived with no label waiting
};

}  // namespace brelmox::cli
