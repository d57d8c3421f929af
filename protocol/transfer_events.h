// SPDX-License-Identifier: MIT
#pragma once
// What the update transfer tells of itself, as values. Its owner decides what they mean: the
// session turns them into what a front end shows, the soak and the benches into their checks.

#include <cstdint>

namespace brelmox {

// How the transfer stands, each time it changes. The numbers are stable: traces and logs carry
// them.
enum class TransferStatus : std::uint8_t {
  kUpdating = 1,     // a transfer began: the header packet is out
  kResetSent = 2,    // every page was answered; the reset packet is out
  kSucceeded = 3,    // the device has its image (and answered the reset where one was sent)
  kErrorAnswer = 4,  // the device answered with a wrong CRC; the watchdog will give up
  kTimedOut = 5,     // the watchdog gave up; the bar falls back to its start
};

// Called only from inside the transfer's entry points, so under the caller's serialisation,
// on whichever thread made the call (window thread or a link worker): an implementation must
// return quickly and must not call back into the transfer.
class TransferEvents {
 public:
  virtual ~TransferEvents() = default;
  virtual void OnTransferStatus(TransferStatus status) = 0;
  // At a progress tick while data packets go out: how many of them have been built so far.
  virtual void OnTransferProgress(std::uint16_t packetsSent, std::uint16_t totalPackets) = 0;
  // At a progress tick after the last packet went out, or when there is nothing to count: the
  // bar stands full.
  virtual void OnProgressFull() = 0;
  // Whether a transfer may begin has changed (one began or ended).
  virtual void OnStartableChanged() = 0;
};

}  // namespace brelmox
