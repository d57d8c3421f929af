// SPDX-License-Identifier: MIT
// Arbitrary udev records turned into interface entries: the path is kept as given, an id is
// taken only when all three fields are plain hex that fits in 16 bits, and each string becomes
// well-formed UTF-16 of at most the length the link may be given.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "hid/platform/linux/linux_hidraw_record.h"

namespace {

std::optional<std::string> MaybeField(FuzzedDataProvider& input) {
  if (!input.ConsumeBool()) return std::nullopt;
  return input.ConsumeRandomLengthString(400);
}

bool WellFormed(const std::u16string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit >= 0xDC00 && unit <= 0xDFFF) return false;  // a low surrogate without its high
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 == text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

void CheckString(const std::optional<std::string>& given,
                 const std::optional<std::u16string>& got) {
  if (given.has_value() != got.has_value()) std::abort();
  if (got && (got->size() > brelmox::kHidStringMaxUnits || !WellFormed(*got))) std::abort();
  // Plain ASCII comes through unit for unit.
  if (given && given->size() <= brelmox::kHidStringMaxUnits) {
    bool ascii = true;
    for (char c : *given) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii && *got != std::u16string(given->begin(), given->end())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brelmox;
  FuzzedDataProvider input(data, size);
  HidrawRecord record;
  record.devnode = input.ConsumeRandomLengthString(64);
  record.hidId = MaybeField(input);
  record.deviceRelease = MaybeField(input);
  record.manufacturer = MaybeField(input);
  record.product = MaybeField(input);

  const HidrawEntry entry = EntryFromRecord(record);
  if (entry.path != record.devnode) std::abort();
  const std::optional<HidId> id = record.hidId ? ParseHidId(*record.hidId) : std::nullopt;
  if (id.has_value() != entry.attributes.has_value()) std::abort();
  if (id && (entry.attributes->vendorId != id->vendorId ||
             entry.attributes->productId != id->productId)) {
    std::abort();
  }
  CheckString(record.manufacturer, entry.manufacturer);
  CheckString(record.product, entry.product);
  return 0;
}
