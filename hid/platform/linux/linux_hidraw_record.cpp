// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_hidraw_record.h"

#include <charconv>
#include <vector>

#include "hid/platform/linux/utf8_to_utf16.h"

namespace brelmox {
namespace {

// A hex field of 1 to 8 digits, nothing else; nullopt when it does not fit in 16 bits.
std::optional<std::uint16_t> ParseHex16(std::string_view field) {
  // The cap of eight digits keeps from_chars from overflowing, since eight hex digits reach at
  // most 0xFFFFFFFF. Leading zeros are therefore fine: "00001234" gives 0x1234.
  if (field.empty() || field.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
  // from_chars stops quietly at the first character that is not a hex digit, so without the end
  // check "12G4" would pass as 0x12.
  if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A missing string stays nullopt, while an empty one comes back as present but empty text.
std::optional<std::u16string> HidString(const std::optional<std::string>& utf8) {
  if (!utf8) return std::nullopt;
  std::u16string text = Utf8ToUtf16(*utf8);
  // The limit counts UTF-16 units, so the cut has to follow the conversion.
  TruncateUtf16(text, kHidStringMaxUnits);
  return text;
}

}  // namespace

std::optional<HidId> ParseHidId(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t colon = text.find(':', start);
    // Without a further colon the count becomes npos - start, which substr clamps to the tail. A
    // trailing colon leaves start at the end of the text and yields an empty field, which
    // ParseHex16 refuses.
    fields.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  if (fields.size() != 3) return std::nullopt;
  const auto bus = ParseHex16(fields[0]);
  const auto vendor = ParseHex16(fields[1]);
  const auto product = ParseHex16(fields[2]);
  if (!bus || !vendor || !product) return std::nullopt;
  return HidId{*bus, *vendor, *product};
}

bool IsUsbPlace(std::string_view name) {
  const std::size_t dash = name.find('-');
  // The bus number needs one to three characters, so the dash may only stand at index 1, 2 or 3.
  if (dash == 0 || dash == std::string_view::npos || dash > 3) return false;
  // Decimal numbers of at most three digits, the bus's before the dash and the ports'
  // after it, separated by dots.
  std::size_t digits = 0;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 3) return false;
      continue;
    }
    const bool separator = (i == dash && c == '-') || (i > dash && c == '.');
    // A separator must follow at least one digit. "1-2.3" passes, "1-.3" fails at the dot, and
    // "1-2:1.0" fails at the colon.
    if (!separator || digits == 0) return false;
    digits = 0;
  }
  // A name that ends in a separator, such as "1-2.", leaves the count at 0 and is refused.
  return digits > 0;
}

HidrawEntry EntryFromRecord(const HidrawRecord& record) {
  HidrawEntry entry;
  entry.path = record.devnode;
  if (record.hidId) {
    if (const auto id = ParseHidId(*record.hidId)) {
      HidAttributes attributes;
      attributes.vendorId = id->vendorId;
      attributes.productId = id->productId;
      // The release number is informative only: a malformed one reads as 0.
      if (record.deviceRelease) {
        attributes.versionNumber = ParseHex16(*record.deviceRelease).value_or(0);
      }
      entry.attributes = attributes;
    }
  }
  entry.manufacturer = HidString(record.manufacturer);
  entry.product = HidString(record.product);
  entry.serial = HidString(record.serial);
  if (record.usbName && IsUsbPlace(*record.usbName)) entry.place = *record.usbName;
  return entry;
}

}  // namespace brelmox
