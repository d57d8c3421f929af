// SPDX-License-Identifier: MIT
#include "cli/record/unit_gate.h"

#include <algorithm>

#include "cli/record/record_reader.h"
#include "cli/record/record_texts.h"
#include "cli/text/terminal_text.h"

namespace brelmox::cli {

namespace {

// "already updated on 2024-05-01 09:30:12 UTC", from the end of its line
// ("2024-05-01T09:30:12.345Z"); a line that gives no such time says only that it was.
std::string AlreadyUpdated(std::string utc) {
  // The length is tested first, so that index 10, between date and time, exists. The first 19
  // characters then run to the seconds and leave out ".345Z".
  if (utc.size() < 19 || utc[10] != 'T') return "already updated";
  utc[10] = ' ';
  return "already updated on " + TerminalText(utc.substr(0, 19)) + " UTC";
}

}  // namespace

// Indexes the successful lines by serial and by label; a later line for the same key replaces the
// earlier end time. The maps are filled without --once too, and UpdatedOn is where that rule is
// applied.
UnitGate::UnitGate(Rules rules, const std::vector<nlohmann::json>& record)
    : rules_(std::move(rules)) {
  for (const nlohmann::json& line : record) {
    if (TextField(line, "result") != "success") continue;
    const std::string end = TextField(line, "end");
    if (const std::string serial = TextField(line, "serial"); !serial.empty()) {
      updatedSerials_[serial] = end;
    }
    if (const std::string label = TextField(line, "label"); !label.empty()) {
      updatedLabels_[label] = end;
    }
  }
}

// The serial is checked before a label is taken, so a unit that is left alone does not use up the
// label meant for the next one. Labels go out in the order they were scanned.
UnitGate::Admission UnitGate::Admit(const ListedDevice& device) {
  if (const std::optional<std::string> on = UpdatedOn(updatedSerials_, device.serial)) {
    return {.kind = Admission::Kind::kLeftAlone, .reason = *on, .label = std::nullopt};
  }
  if (!rules_.scan) return {};
  if (labels_.empty()) {
    waiting_.push_back(device);
    return {.kind = Admission::Kind::kNoLabel, .reason = "no label scanned", .label = std::nullopt};
  }
  Admission admission{.kind = Admission::Kind::kStart, .reason = {}, .label = labels_.front()};
  labels_.pop_front();
  return admission;
}

// A refused label changes no state. The updated check comes before the taken check, so with --once
// a label used successfully in this run is refused with its time.
std::optional<std::string> UnitGate::Scanned(const std::string& line) {
  if (line.empty()) return std::nullopt;
  const std::string shown = "Label " + TerminalText(line);
  if (const std::optional<std::string> why = WhyNotRecordText(line)) {
    return shown + " refused (" + *why + "); scan the unit's label again";
  }
  if (const std::optional<std::string> on = UpdatedOn(updatedLabels_, line)) {
    return shown + " refused: its unit was " + *on;
  }
  if (taken_.contains(line)) {
    return shown + " refused: it was already scanned in this run; each label is used once";
  }
  taken_.insert(line);
  labels_.push_back(line);
  // The label stays queued here; Ready then hands back the waiting unit, and Admit takes the
  // label.
  if (!waiting_.empty()) return std::nullopt;
  return shown + ": plug in its unit";
}

// Moves a unit out but leaves the labels alone, so the caller has to pass the unit to Admit for it
// to get one.
std::optional<ListedDevice> UnitGate::Ready() {
  if (labels_.empty() || waiting_.empty()) return std::nullopt;
  ListedDevice device = std::move(waiting_.front());
  waiting_.pop_front();
  return device;
}

void UnitGate::Left(const std::string& path) {
  std::erase_if(waiting_, [&](const ListedDevice& device) { return device.path == path; });
}

void UnitGate::Ended(const ListedDevice& device, const std::optional<std::string>& label,
                     bool success, const std::string& endUtc) {
  // The freed label is not queued again: it has to be scanned once more. After a success it stays
  // in taken_, so it is refused for the rest of the run even without --once.
  if (!success) {
    if (label) taken_.erase(*label);
    return;
  }
  if (device.serial) updatedSerials_[*device.serial] = endUtc;
  if (label) updatedLabels_[*label] = endUtc;
}

std::optional<std::string> UnitGate::SlotOf(const std::string& place) const {
  const auto name = rules_.places.find(place);
  if (name == rules_.places.end()) return std::nullopt;
  return name->second;
}

std::optional<std::string> UnitGate::UpdatedOn(const std::map<std::string, std::string>& updated,
                                               const std::optional<std::string>& key) const {
  // A device that reports no serial has no key, so its serial cannot hold it back.
  if (!rules_.once || !key) return std::nullopt;
  const auto found = updated.find(*key);
  if (found == updated.end()) return std::nullopt;
  return AlreadyUpdated(found->second);
}

}  // namespace brelmox::cli
