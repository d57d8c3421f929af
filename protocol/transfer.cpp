// SPDX-License-Identifier: MIT
#include "protocol/transfer.h"

#include <utility>

namespace brelmox {
namespace {

constexpr std::uint32_t kWatchdogLimit = 100;  // ticks without movement before giving up

}  // namespace

UpdateTransfer::UpdateTransfer(TransferContext context) : context_(std::move(context)) {}

bool UpdateTransfer::OnStartClicked() {
  // A Start that comes before its owner has refused further Starts: beginning again at the
  // header would let the first header's answer, still on its way, pass for the second's, and
  // the device could end with a new, empty session while the status line says it was updated.
  // Reloading would also replace the payload being sent.
  if (state_.updating) return false;
  state_.active = false;  // replies are ignored until a transfer has begun
  const bool compatible = context_.loadImage();
  if (!compatible || !context_.connected()) {
    return false;
  }
  // The packet counter is 16 bits wide and the builder reads whole pages: refuse an image that
  // does not fit either rather than send a corrupted one.
  const TransferImage image = context_.image();
  const std::size_t pages = image.totalPackets / kPacketsPerPage;
  if (image.totalPackets > kMaxTransferPackets || image.totalPackets % kPacketsPerPage != 0 ||
      image.payload.size() < pages * kPageSize || image.payloadSize > pages * kPageSize) {
    return false;
  }

  state_.stage = TransferStage::kSending;
  state_.active = true;
  state_.updating = true;
  state_.progressDirty = false;
  state_.phase = TransferPhase::kHeader;
  state_.packetIndex = 0;
  state_.pageOffset = 0;
  state_.outcome = TransferOutcome::kRunning;
  Advance(true);
  Report(TransferStatus::kUpdating);
  state_.watchdogArmed = true;
  state_.watchdogTicks = 0;
  context_.events->OnStartableChanged();
  return true;
}

void UpdateTransfer::Advance(bool fromReply) {
  if (state_.stage == TransferStage::kResetAcknowledged) {
    state_.stage = TransferStage::kIdle;
    return;
  }
  // A transfer that timed out is over until Start begins a new one: a late reply or write
  // completion moves nothing and sends nothing. Otherwise a late answer to the last page would
  // send the reset packet and turn "Time out." into "Updated successfully.", and a late answer
  // to any page would mark the bar for a full redraw beside "Time out.".
  if (state_.stage == TransferStage::kSending && !state_.updating) return;
  state_.watchdogTicks = 0;
  switch (state_.phase) {
    case TransferPhase::kHeader: {
      if (!fromReply) return;
      const TransferImage image = context_.image();
      buffers_.BuildHeaderPacket(context_.mode(), image.totalPackets, image.payloadSize,
                                 image.pageSize, image.packetsPerPage);
      break;
    }
    case TransferPhase::kData:
      // A finished page waits for the device's answer; only a reply starts the next one.
      if (!fromReply && state_.packetIndex % kPacketsPerPage == 0) return;
      NextDataPacket();
      break;
    case TransferPhase::kReset:
      return;
  }
  if (!state_.updating) return;  // just completed, or timed out
  buffers_.SendPacket(context_.mode(), context_.write);
}

void UpdateTransfer::NextDataPacket() {
  // The image as it stands now: a reply that comes after a time-out may find another image
  // loaded, or none. The builder reads only within the payload it is given.
  const TransferImage image = context_.image();
  if (state_.packetIndex == image.totalPackets) {
    CompleteTransfer();
    return;
  }
  buffers_.BuildDataPacket(image.payload.data(), static_cast<std::uint32_t>(image.payload.size()),
                           image.pageSize, image.packetsPerPage, state_.packetIndex,
                           state_.pageOffset);
  ++state_.packetIndex;
  state_.progressDirty = true;
}

void UpdateTransfer::CompleteTransfer() {
  state_.updating = false;
  state_.progressDirty = true;
  state_.watchdogArmed = false;
  state_.packetIndex = 0;
  context_.events->OnStartableChanged();
  if (context_.agencyMode()) {
    state_.stage = TransferStage::kIdle;
    ReportSucceeded();
    return;
  }
  state_.stage = TransferStage::kResetSent;
  state_.resetWritten = false;
  state_.resetAnswered = false;
  Report(TransferStatus::kResetSent);
  state_.phase = TransferPhase::kReset;
  buffers_.SendResetPacket(kResetCommand, context_.write);
}

void UpdateTransfer::OnReply(std::span<const std::uint8_t, kReportSize> report) {
  if (!state_.active) return;
  if (!buffers_.AcceptReply(report, context_.mode())) {
    if (state_.outcome == TransferOutcome::kRunning) state_.outcome = TransferOutcome::kErrorAnswer;
    Report(TransferStatus::kErrorAnswer);
    return;
  }
  switch (state_.stage) {
    case TransferStage::kSending:
      if (state_.phase == TransferPhase::kHeader) {
        state_.phase = TransferPhase::kData;
        Advance(true);
      } else if (state_.phase == TransferPhase::kData) {
        Advance(true);
      }
      return;
    case TransferStage::kResetSent:
      state_.resetAnswered = true;
      if (state_.resetWritten) {
        ReportSucceeded();
        state_.stage = TransferStage::kResetAcknowledged;  // the write's end has come already
      }
      return;
    default:
      return;
  }
}

void UpdateTransfer::OnWriteComplete() {
  // In this stage every reported write end is the reset packet's, or the last page's reported
  // after the reset packet had started: the link reports no end for a write that a queued one
  // followed.
  if (state_.stage == TransferStage::kResetSent) {
    state_.resetWritten = true;
    if (state_.resetAnswered) {
      ReportSucceeded();
      state_.stage = TransferStage::kIdle;
    }
    return;
  }
  Advance(false);
}

void UpdateTransfer::ReportSucceeded() {
  state_.outcome = TransferOutcome::kSucceeded;
  Report(TransferStatus::kSucceeded);
}

void UpdateTransfer::ProgressTick() {
  if (!state_.progressDirty) return;
  state_.progressDirty = false;
  const TransferImage image = context_.image();
  if (!state_.updating || image.totalPackets == 0) {
    context_.events->OnProgressFull();
    return;
  }
  context_.events->OnTransferProgress(state_.packetIndex, image.totalPackets);
}

bool UpdateTransfer::WatchdogTick() {
  if (!state_.watchdogArmed) return false;
  if (++state_.watchdogTicks <= kWatchdogLimit) return false;
  state_.watchdogArmed = false;
  state_.updating = false;
  // The bar now reads 0; a redraw still due would turn it into a full bar, as if the update had
  // ended well.
  state_.progressDirty = false;
  state_.outcome = TransferOutcome::kTimedOut;
  Report(TransferStatus::kTimedOut);
  return true;
}

void UpdateTransfer::Report(TransferStatus status) {
  context_.events->OnTransferStatus(status);
}

}  // namespace brelmox
