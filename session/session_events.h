// SPDX-License-Identifier: MIT
#pragma once
// What the update session tells its observers, as values: the device come and gone, the
// verdict on each image loaded, what may start and what may be pressed now, the transfer's
// status and progress, and the end of an update. Each observer turns them into its own words
// and calls: the window's words (session/window_words.h) for both dialogs and the page, the
// command-line tool into lines and JSON, the support log into its record. Every method does
// nothing unless an observer overrides it.
//
// Threads. Transfer events (status, progress, bar full) and OnUpdateEnded come on whichever thread
// entered the transfer (the window thread or a link worker), inside the session's
// serialisation; every other event comes on the window thread, also inside it, except
// OnImageRefused, which comes once the session's lock has been released (a front end may show
// a modal message box there, whose timer ticks enter the session again). No handler may call
// back into the session, and none may wait for the window thread.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "hid/presence_events.h"
#include "image/firmware_image.h"
#include "image/model_table.h"
#include "protocol/transfer.h"
#include "protocol/transfer_events.h"

namespace brelmox {

// An image the loader took: what it is and whether it fits the device.
struct ImageFacts {
  std::string path;
  std::string name;     // the upper-cased model name
  std::string version;  // the header's version text
  ModelCode modelCode = 0;
  std::uint32_t storedCrc = 0;
  std::uint64_t fileLength = 0;
  std::uint32_t payloadSize = 0;
  std::uint16_t totalPackets = 0;
  std::string firmwareText;       // what the firmware text shows for it
  bool fits = false;              // image and connected device fit (false without a device)
  ModelCode deviceModelCode = 0;  // of the connected device; 0 without one
};

// A file the loader refused, why, and what it learnt of it.
struct ImageRefusalFacts {
  std::string path;
  ImageRefusal reason{};
  std::uint64_t fileLength = 0;
  std::uint32_t storedCrc = 0;    // kBadCrc
  std::uint32_t computedCrc = 0;  // kBadCrc
  std::uint8_t headerLength = 0;  // kShorterThanHeader: the header the file falls short of
};

// The facts of an image the loader took into `image`, matched against `device`.
ImageFacts ImageFactsOf(const FirmwareImage& image, const LoadVerdict& verdict,
                        const DeviceIdentity& device);

// The facts of a refusal as the loader gave them, for the file at `path`.
inline ImageRefusalFacts RefusalFactsOf(std::string path, const LoadVerdict& verdict) {
  return {.path = std::move(path),
          .reason = verdict.reason,
          .fileLength = verdict.fileLength,
          .storedCrc = verdict.storedCrc,
          .computedCrc = verdict.computedCrc,
          .headerLength = verdict.headerLength};
}

// What may be pressed, as a button refresh leaves it.
struct ButtonStates {
  bool updating = false;  // a transfer runs: Start, Browse and About are off
  // A device is connected and the refresh matched image and device afresh: `firmwareText` and
  // `start` are that match's. Without a device Start keeps the state it had.
  bool matched = false;
  std::string firmwareText;
  bool start = false;
  bool browse = false;
  bool about = false;
  // `matched` with an image that does not fit the device: the two models, why Start is off.
  struct Misfit {
    std::string imageName;      // the header's, upper-cased
    std::string deviceProduct;  // the device's product string, upper-cased
  };
  std::optional<Misfit> misfit;
};

class SessionEvents : public TransferEvents, public PresenceEvents {
 public:
  // TransferEvents.
  void OnTransferStatus(TransferStatus) override {}
  void OnTransferProgress(std::uint16_t /*packetsSent*/, std::uint16_t /*totalPackets*/) override {}
  void OnProgressFull() override {}
  // Both: whether a transfer may begin has changed; the session refreshes the buttons at the
  // next device tick (OnButtons).
  void OnStartableChanged() override {}
  // PresenceEvents: a poll opened the link; no device (at every poll while there is none).
  void OnDeviceConnected(const LinkIdentity& /*device*/) override {}
  void OnDeviceGone() override {}

  // A file chosen or reloaded by Start was loaded, or refused.
  virtual void OnImageLoaded(const ImageFacts& /*image*/) {}
  virtual void OnImageRefused(const ImageRefusalFacts& /*refusal*/) {}
  // The button refresh of a device tick.
  virtual void OnButtons(const ButtonStates& /*buttons*/) {}
  // The transfer ended: kSucceeded or kTimedOut.
  virtual void OnUpdateEnded(TransferOutcome /*outcome*/) {}
};

}  // namespace brelmox
