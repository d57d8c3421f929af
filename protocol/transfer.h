// SPDX-License-Identifier: MIT
#pragma once
// The update transfer: streams an image to the device packet by packet and page by page.
//
// Pacing. The header packet goes out on Start; the device's answer releases data packet 0.
// Within a page each ended write releases the next packet; after a page's 19th packet the
// transfer waits for the device's answer, which releases the next page. The answer to the last
// page ends the transfer: a trigger in agency mode ("USE CUSTOM HID") is done, any other device
// gets a reset packet and is done when it answers it and the reset packet's write has ended
// (an answer that comes before that end may be a doubled answer to the last page, and the reset
// packet may still be waiting in the link's queue). A write completion never sends the header
// packet nor the first packet of a page; only an accepted reply does.
//
// Watchdog. While armed, every WatchdogTick (20 ms) without movement counts; the 101st gives
// up (kTimedOut, the bar back at 0). Closing and reopening the link is the caller's job after
// WatchdogTick returns true, outside the lock that serialises these entry points.
//
// Threads. This class takes no lock. Its five entry points (OnStartClicked, OnReply,
// OnWriteComplete, ProgressTick, WatchdogTick) must run one at a time, each to its end; the
// update session serialises them with one mutex (see session/update_session.h).

#include <cstdint>
#include <functional>
#include <span>

#include "protocol/packets.h"
#include "protocol/protocol_mode.h"
#include "protocol/transfer_events.h"

namespace brelmox {

enum class TransferStage : std::uint8_t { kIdle, kSending, kResetSent, kResetAcknowledged };
enum class TransferPhase : std::uint8_t { kHeader, kData, kReset };

// How the last transfer stands.
enum class TransferOutcome : std::uint8_t {
  kNone,         // no transfer has begun
  kRunning,      // begun, and not ended yet (the reset packet may be out)
  kSucceeded,    // the device has its image
  kTimedOut,     // the watchdog gave up
  kDeviceGone,   // the device was removed while the transfer ran; the watchdog will give up
  kErrorAnswer,  // the device answered with an error; the watchdog will give up
};

struct TransferState {
  TransferStage stage = TransferStage::kIdle;
  TransferPhase phase = TransferPhase::kHeader;
  bool active = false;         // replies are looked at (set from the first transfer on)
  bool updating = false;       // packets may go out; no new transfer may begin
  bool progressDirty = false;  // the next progress tick redraws
  bool watchdogArmed = false;
  std::uint32_t watchdogTicks = 0;
  std::uint16_t packetIndex = 0;  // data packets built so far
  std::uint16_t pageOffset = 0;   // next byte within the current page
  // After the reset packet went out: its write has ended, and an answer has come.
  bool resetWritten = false;
  bool resetAnswered = false;
  TransferOutcome outcome = TransferOutcome::kNone;
};

// The image as the transfer reads it: the page-filled payload and its counts.
struct TransferImage {
  std::span<const std::uint8_t> payload;  // whole pages
  std::uint32_t payloadSize = 0;          // before filling; announced in the header packet
  std::uint16_t totalPackets = 0;         // a multiple of 19
  std::uint16_t pageSize = kPageSize;
  std::uint16_t packetsPerPage = kPacketsPerPage;
};

// What the transfer uses of the rest of the program. Every member is called only from inside an
// entry point, so under the caller's serialisation.
struct TransferContext {
  TransferEvents* events = nullptr;  // must be set
  // Loads the chosen image file afresh; returns its `compatible` flag.
  std::function<bool()> loadImage;
  std::function<TransferImage()> image;  // the image record as it stands now
  std::function<ProtocolMode()> mode;    // the current protocol mode
  std::function<bool()> connected;       // the link's `connected`
  // Whether the device is the trigger in agency mode, which gets no reset packet at the end.
  std::function<bool()> agencyMode;
  ReportWriter write;  // the link's Write
};

class UpdateTransfer {
 public:
  explicit UpdateTransfer(TransferContext context);

  // Window thread. Does nothing while a transfer is sending. Otherwise reloads the image; begins
  // a transfer (header packet, kUpdating, watchdog armed, what may start changed) only when
  // the image fits and the link is connected. Returns whether a transfer began. An image larger
  // than the transfer carries, or whose payload is shorter than its packet count says, begins none.
  bool OnStartClicked();
  // Reader worker: one whole 65-byte input report.
  void OnReply(std::span<const std::uint8_t, kReportSize> report);
  // Write-completion worker: one write has ended.
  void OnWriteComplete();
  // Window thread, every 50 ms.
  void ProgressTick();
  // Window thread, every 20 ms. True when the watchdog has just given up: the caller then closes
  // the link if connected, waits 50 ms and tries to reconnect, without holding its lock.
  bool WatchdogTick();

  // The owner's initialisation clears `active`.
  void ClearActive() { state_.active = false; }
  // The link closed under a running transfer because its device went away.
  void MarkDeviceGone() {
    if (state_.outcome == TransferOutcome::kRunning) state_.outcome = TransferOutcome::kDeviceGone;
  }

  const TransferState& State() const { return state_; }
  const PacketBuffers& Buffers() const { return buffers_; }

 private:
  void Advance(bool fromReply);
  void NextDataPacket();
  void CompleteTransfer();
  void Report(TransferStatus status);
  void ReportSucceeded();

  TransferContext context_;
  TransferState state_;
  PacketBuffers buffers_;
};

}  // namespace brelmox
