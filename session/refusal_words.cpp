// SPDX-License-Identifier: MIT
#include "session/refusal_words.h"

#include <cstdio>

#include "image/device_table.h"
#include "image/model_table.h"
#include "protocol/packets.h"

namespace brelmox {
namespace {

// Puts the facts of a refused file, or of an image and a device that do not match, into words.
// RefusalReason picks a clause by the refusal's reason and fills in the measured values.
// RefusalMessage turns that clause into a sentence and sets it below the short text from
// MessageFor. MisfitSentence works apart from these two and takes its names from the model and
// device tables.
std::string Bytes(std::uint64_t count) {
  return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// As the tool prints CRCs everywhere: "0xB0C901C2".
std::string Hex32(std::uint32_t value) {
  // Exactly "0x", eight digits and the terminating null.
  char text[11];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

std::string RefusalReason(const ImageRefusalFacts& refusal) {
  // Shared opening of the clauses that continue with a verb: "the file, 30 bytes, is shorter than
  // its ...".
  const std::string file = "the file, " + Bytes(refusal.fileLength) + ", ";
  switch (refusal.reason) {
    case ImageRefusal::kBadLength:
      return "the file's length, " + Bytes(refusal.fileLength) +
             ", is not a multiple of 4: it is no firmware image, or it was cut short";
    case ImageRefusal::kBadCrc:
      return "the stored CRC " + Hex32(refusal.storedCrc) +
             " differs from the CRC of the contents " + Hex32(refusal.computedCrc) +
             ": the file is damaged or was changed";
    case ImageRefusal::kShorterThanHeader:
      // An empty file has no format tag to select a header.
      if (refusal.fileLength == 0) return "the file is empty";
      return file + "is shorter than its " + std::to_string(refusal.headerLength) +
             "-byte header: it is no firmware image, or it was cut short";
    case ImageRefusal::kTooManyPages:
      return file + "holds more than " + std::to_string(kMaxTransferPages) + " pages of " +
             std::to_string(kPageSize) + " bytes, the most an update carries";
    case ImageRefusal::kTooLarge:
      return file + "is 4 GiB or larger, far more than an update carries";
    case ImageRefusal::kReadError:
      return "the file could not be read to its end: is its disk or USB stick still there?";
    case ImageRefusal::kOutOfMemory:
      return "there was no memory for the file's " + Bytes(refusal.fileLength);
    case ImageRefusal::kNoFirmware:
      return "the file has a header and no pages: there is nothing to write";
  }
  // Reached for a reason that no case names; RefusalMessage tests for this empty text.
  return {};
}

std::string RefusalMessage(const ImageRefusalFacts& refusal) {
  std::string reason = RefusalReason(refusal);
  // Besides leaving out an empty second line, this return guards front() and back() below, which
  // need at least one character.
  if (reason.empty()) return std::string(MessageFor(refusal.reason));
  // The clause as a sentence of its own.
  if (reason.front() >= 'a' && reason.front() <= 'z') {
    reason.front() = static_cast<char>(reason.front() - 'a' + 'A');
  }
  // The read error clause ends in a question mark and keeps it; the others get their full stop
  // here, so "the file is empty" ends up as "The file is empty."
  if (reason.back() != '?') reason += '.';
  return std::string(MessageFor(refusal.reason)) + '\n' + reason;
}

std::string MisfitSentence(std::string_view imageName, std::string_view deviceProduct) {
  const std::string image = imageName.empty() ? std::string("This image names no model")
                                              : "This image is for " + ImageModelName(imageName);
  // A product found in the table is called by its row's name; one that is not is quoted as the
  // device reports it.
  if (const DeviceRow* row = FindDeviceRow(deviceProduct)) {
    return image + "; the device is a " + std::string(row->name) + '.';
  }
  return image + "; the device calls itself \"" + std::string(deviceProduct) + "\".";
}

}  // namespace brelmox
