// SPDX-License-Identifier: MIT
#pragma once
// The page's log of its whole visit, from the load on, offered by Save log at any time: a visit
// where the device never connects is the one its owner most needs to send. Every line is one
// JSON object, as in the update's support log (session/support_log.h), which follows it once an
// update has ended:
//   {"event":"log","program":...,"system":...,"started":...,"simulated":"KV874C"}
//   {"event":"no device","time":...}                     presence, each change
//   {"event":"device","time":...,"manufacturer":...,"product":...,"model":...}
//   {"event":"image","time":...,"file":...,"model":...,"version":...,"bytes":...,"crc":...}
//   {"event":"refused","time":...,"file":...,"message":"unsupport file-4.","bytes":...,
//    "storedCrc":...,"computedCrc":...}    each file the loader refused, with what it found
//   {"event":"status","time":...,"text":"Updating...."}   each status of each update
//   {"event":"help","time":...,"text":...}               each help the page showed the owner
//   {"event":"saved","time":...,"device":"none"}          last: the device as it is at the save
// "simulated" names the simulated device (?simulate) and is left out for a real one. The last
// kLinesKept lines are kept; a line tells how many earlier ones were dropped.
//
// One thread: the page's.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "session/session_events.h"
#include "session/support_log.h"

namespace brelmox {

class PageLog final : public SessionEvents {
 public:
  static constexpr std::size_t kLinesKept = 500;

  // `simulated`: the MODEL[:FAULT] of the simulated device, empty for a real one.
  PageLog(std::string program, std::string system, std::string simulated,
          SupportLogClock clock = {});

  void OnTransferStatus(TransferStatus status) override;
  void OnDeviceConnected(const LinkIdentity& device) override;
  void OnDeviceGone() override;
  void OnImageLoaded(const ImageFacts& image) override;
  void OnImageRefused(const ImageRefusalFacts& refusal) override;
  // A help the page showed, one paragraph after another.
  void Help(std::string_view text);

  // The visit's lines, then `lastUpdate` (the last update's support log; may be empty).
  std::string Text(std::string_view lastUpdate) const;

 private:
  JsonLine Line(std::string_view event) const;
  void Add(std::string line);

  const std::string program_;
  const std::string system_;
  const std::string simulated_;
  const SupportLogClock clock_;
  const std::string started_;
  std::deque<std::string> lines_;
  std::uint64_t dropped_ = 0;
  int connected_ = -1;  // the presence last logged: -1 none yet, 0 no device, 1 a device
  std::string device_;  // the model of the device there now; empty for none
};

}  // namespace brelmox
