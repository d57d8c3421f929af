// SPDX-License-Identifier: MIT
#pragma once
// An UpdateTransfer wired to in-memory collaborators: the reports it writes are recorded, and
// replies and write completions are handed to it by the test, one at a time.

#include <cstdint>
#include <string>
#include <vector>

#include "image/device_table.h"
#include "protocol/packets.h"
#include "protocol/transfer.h"
#include "tests/support/recording_window.h"
#include "tests/support/replies.h"
#include "tests/support/shown_events.h"

namespace brelmox::test {

struct TransferHarness {
  explicit TransferHarness(std::uint16_t pages, ProtocolMode m = ProtocolMode::kW,
                           std::string prod = "KV874C DFU")
      : mode(m), product(std::move(prod)) {
    SetPages(pages);
  }

  void SetPages(std::uint16_t pages) {
    payload.resize(std::size_t{pages} * kPageSize);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    payloadSize = static_cast<std::uint32_t>(payload.size());
    totalPackets = static_cast<std::uint16_t>(pages * kPacketsPerPage);
  }

  TransferContext Context() {
    TransferContext c;
    c.events = &view;
    c.loadImage = [this] {
      ++loads;
      return compatible;
    };
    c.image = [this] {
      return TransferImage{payload, payloadSize, totalPackets, kPageSize, kPacketsPerPage};
    };
    c.mode = [this] { return mode; };
    c.connected = [this] { return connected; };
    c.agencyMode = [this] { return product == kAgencyProduct; };
    c.write = [this](const std::uint8_t* report, std::uint8_t length) {
      OutputReport copy{};
      std::copy(report, report + length, copy.begin());
      sent.push_back(copy);
    };
    return c;
  }

  void Reply(bool rightCrc = true) { transfer.OnReply(MakeReply(mode, rightCrc)); }
  // Command byte of the last report written, or -1 when none was.
  int LastCommand() const { return sent.empty() ? -1 : sent.back()[1]; }
  int LastIndex() const { return sent.back()[3] | sent.back()[4] << 8; }

  ProtocolMode mode;
  std::string product;
  bool compatible = true;
  bool connected = true;
  int loads = 0;
  std::vector<std::uint8_t> payload;
  std::uint32_t payloadSize = 0;
  std::uint16_t totalPackets = 0;
  RecordingWindow window;
  RefreshRequest refresh;
  ShownEvents view{window, refresh};  // the transfer's events as the window shows them
  std::vector<OutputReport> sent;
  UpdateTransfer transfer{Context()};
};

}  // namespace brelmox::test
