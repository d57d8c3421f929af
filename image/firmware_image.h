// SPDX-License-Identifier: MIT
#pragma once
// The firmware image record of the main dialog and its loader: reads an image file whole,
// checks its length and its stored CRC, keeps header and page-filled payload, counts the data
// packets and runs the model match.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "image/image_layout.h"
#include "image/model_table.h"
#include "protocol/packets.h"
#include "protocol/protocol_mode.h"

namespace brelmox {

// The bytes that complete the last page: the erased state of flash.
inline constexpr std::uint8_t kPageFill = 0xFF;

// What the loader shows when it refuses a file.
namespace image_message {
inline constexpr std::string_view kBadLength = "unsupport file-3.";  // not a multiple of 4
inline constexpr std::string_view kBadCrc = "unsupport file-4.";
inline constexpr std::string_view kShorterThanHeader = "unsupport file-5.";
inline constexpr std::string_view kTooManyPages = "unsupport file-6.";  // more than 1724
inline constexpr std::string_view kTooLarge = "unsupport file-7.";      // 4 GiB or more
inline constexpr std::string_view kReadError = "File read error.";
inline constexpr std::string_view kOutOfMemory = "Out of memory.";
inline constexpr std::string_view kNoFirmware = "The image holds no firmware.";
}  // namespace image_message

// Why the loader refused a file. The numbers are stable: logs carry them.
enum class ImageRefusal : std::uint8_t {
  kBadLength = 1,          // not a multiple of 4
  kBadCrc = 2,             // the stored CRC is not that of the contents
  kShorterThanHeader = 3,  // shorter than the header its format tag selects
  kTooManyPages = 4,       // more than 1724 pages
  kTooLarge = 5,           // 4 GiB or more
  kReadError = 6,
  kOutOfMemory = 7,
  // The loader reads a header with no payload as an image of 0 pages; nothing may be sent from
  // it, so the session refuses it rather than report an update that wrote nothing.
  kNoFirmware = 8,
};

// The message the window shows for a refusal: the one table of those texts.
constexpr std::string_view MessageFor(ImageRefusal reason) {
  switch (reason) {
    case ImageRefusal::kBadLength:
      return image_message::kBadLength;
    case ImageRefusal::kBadCrc:
      return image_message::kBadCrc;
    case ImageRefusal::kShorterThanHeader:
      return image_message::kShorterThanHeader;
    case ImageRefusal::kTooManyPages:
      return image_message::kTooManyPages;
    case ImageRefusal::kTooLarge:
      return image_message::kTooLarge;
    case ImageRefusal::kReadError:
      return image_message::kReadError;
    case ImageRefusal::kOutOfMemory:
      return image_message::kOutOfMemory;
    case ImageRefusal::kNoFirmware:
      return image_message::kNoFirmware;
  }
  return {};
}

// Where a load takes its whole-file buffer from. The default takes it from the heap; a test hands
// one that runs out.
class LoadMemory {
 public:
  virtual ~LoadMemory() = default;
  // A buffer of `size` bytes; throws std::bad_alloc when there is no room for it.
  virtual std::vector<std::uint8_t> Take(std::size_t size) const {
    return std::vector<std::uint8_t>(size);
  }
};

struct FirmwareImage {
  // The header normalised to the widest layout: bytes 0 to 11 as in the file, the name field in
  // bytes 12 to 43 and the version field in bytes 44 to 75, each followed by zeros.
  std::array<std::uint8_t, kNormalisedHeaderSize> header{};
  std::uint8_t headerLength = 0;  // 28, 52 or 76: the header's length in the file
  // The file's bytes after the header, filled up to whole pages. Absent before the first load
  // and released at the start of every load.
  std::optional<std::vector<std::uint8_t>> payload;
  std::uint32_t payloadSize = 0;  // without the fill; the size the header packet announces
  std::uint16_t pageSize = kPageSize;
  std::uint16_t packetsPerPage = kPacketsPerPage;
  std::uint16_t totalPackets = 0;  // data packets for the filled payload
  std::string path;                // the file last chosen
  std::string name;                // the upper-cased model name
  ModelCode modelCode = 0;         // 0 when the name is in no row of the model table
  bool compatible = false;         // image and device fit
  std::string firmwareText;        // what the firmware text control shows, from the last match
};

// The loader's verdict on a file. The loader itself shows nothing: the dialog turns the verdict
// into window calls, and the command-line tool reads it.
struct LoadVerdict {
  enum class Kind {
    kUnopened,  // missing, unreadable or not a regular file: nothing is shown
    kRefused,   // `refusal` is the message the window shows
    kLoaded,    // the record holds the new image
  };
  Kind kind = Kind::kUnopened;
  ImageRefusal reason{};  // kRefused
  // kRefused and kLoaded: the file's length, as far as the loader learnt it (0 when a read
  // error came before).
  std::uint64_t fileLength = 0;
  // kRefused for kBadCrc: the CRC the file stores and the CRC of its contents.
  std::uint32_t storedCrc = 0;
  std::uint32_t computedCrc = 0;
  // kRefused for kShorterThanHeader: the header's length the file falls short of.
  std::uint8_t headerLength = 0;
  std::string firmwareText;  // kLoaded: the text for the firmware text control
  bool fits = false;         // kLoaded: image and device fit (the record's `compatible`)

  // kRefused: the message the window shows.
  std::string_view refusal() const { return MessageFor(reason); }
};

// What the loader needs of the device link: a copy taken when the load starts.
struct DeviceIdentity {
  bool connected = false;
  std::string product;  // upper-cased
  ModelCode modelCode = 0;
};

// The rest of the main dialog that a load reads or changes.
struct LoadContext {
  ProtocolMode& mode;  // the current protocol mode; every model match sets it
  const DeviceIdentity& device;
};

// Stores the chosen path first, so it is kept even when the load fails, then loads the file.
LoadVerdict SelectImageFile(FirmwareImage& image, std::string_view path,
                            const LoadContext& context);

// Loads the file at `image.path` and returns the verdict; the record's state follows it:
//  - cannot be opened (missing, unreadable, not a regular file): kUnopened; compatible
//    cleared, no payload, everything else as before;
//  - a refused length (not a multiple of 4, shorter than its header, more than 1724 pages,
//    4 GiB or more) or a read error: kRefused with its message; the same state as above;
//  - a wrong CRC: kRefused with "unsupport file-4."; compatible cleared, header, headerLength,
//    payload and payloadSize those of the rejected file, the rest as before;
//  - success: kLoaded, every field from the new file. The dialog then shows the firmware text
//    and the path and asks for a button refresh.
LoadVerdict LoadImageFile(FirmwareImage& image, const LoadContext& context);

// For a caller that knows the file's length before reading it: the refusal of a length the loader
// refuses from the size alone (4 GiB or more, not a multiple of 4, shorter than the shortest
// header, more than 1724 pages), with the record left as that refusal leaves it; nullopt when
// the file is to be read.
std::optional<LoadVerdict> RefuseByLength(FirmwareImage& image, std::uint64_t length);

// The load from the point where the file is open: takes its length, reads it whole into memory
// from `memory` and goes on as LoadImageBytes, with the same outcomes as LoadImageFile. A stream
// that cannot tell its length or fails a read gives "File read error.", an allocation that
// fails "Out of memory."; either leaves the record as a refused length does.
LoadVerdict LoadImageStream(FirmwareImage& image, std::istream& in, const LoadContext& context,
                            const LoadMemory& memory = LoadMemory());

// The load from the point where the file has been read whole into `file`, with the same
// outcomes as LoadImageFile. Never reads outside `file`.
LoadVerdict LoadImageBytes(FirmwareImage& image, std::span<const std::uint8_t> file,
                           const LoadContext& context);

// The header's length in the file, chosen by the format tag at offset 4. `file` must hold at
// least 12 bytes.
std::uint8_t HeaderLengthOf(std::span<const std::uint8_t> file);

// Fills `header` and `headerLength` from the file's bytes. `file` must hold at least
// HeaderLengthOf(file) bytes.
void ParseImageHeader(FirmwareImage& image, std::span<const std::uint8_t> file);

// Runs the model match on the record's header against the device: sets `name`, `modelCode`,
// `firmwareText` and the current protocol mode, and returns whether image and device fit.
// Leaves `compatible` to the caller.
bool MatchImage(FirmwareImage& image, const DeviceIdentity& device, ProtocolMode& mode);

}  // namespace brelmox
