// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "hid/platform/linux/linux_hidraw_record.h"
#include "hid/platform/linux/utf8_to_utf16.h"

namespace brelmox {
namespace {

// Checks how the text that describes a hidraw node becomes a HidrawEntry, with plain strings and
// records in place of a device. The id and place parsers are tried first, each against forms it
// must accept and forms it must refuse. EntryFromRecord then combines the ids, place and strings
// of one record, and the last tests cover the UTF-16 conversion and the length cut by themselves.
// In the id table, an expected nullopt means that the text must be refused.
struct HidIdCase {
  const char* text;
  std::optional<HidId> expected;
};

TEST(ParseHidId, AcceptsTheKernelsFormAndRefusesAnythingElse) {
  const HidIdCase cases[] = {
      {"0003:00002F7A:00002F7A", HidId{0x0003, 0x2F7A, 0x2F7A}},
      {"0003:00002f7a:00002f7a", HidId{0x0003, 0x2F7A, 0x2F7A}},
      {"0005:0000046D:0000B01A", HidId{0x0005, 0x046D, 0xB01A}},
      // An id wider than 16 bits must not be cut down to the wanted one.
      {"0003:00012F7A:00002F7A", std::nullopt},
      {"0003:00002F7A:10002F7A", std::nullopt},
      {"0003:000000002F7A:00002F7A", std::nullopt},
      {"0003:00002F7A", std::nullopt},
      {"0003:00002F7A:00002F7A:0001", std::nullopt},
      {"0003::00002F7A", std::nullopt},
      {"0003:0000XF7A:00002F7A", std::nullopt},
      {"0003:+0002F7A:00002F7A", std::nullopt},
      {" 003:00002F7A:00002F7A", std::nullopt},
      {"0003:00002F7A:00002F7A\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = ParseHidId(c.text);
    // Must stop the test on a mismatch: the checks below dereference both optionals after testing
    // only `parsed`.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value());
    if (parsed) {
      EXPECT_EQ(parsed->bus, c.expected->bus);
      EXPECT_EQ(parsed->vendorId, c.expected->vendorId);
      EXPECT_EQ(parsed->productId, c.expected->productId);
    }
  }
}

// The place goes into file names and onto the screen: only the kernel's bus-port form passes.
TEST(IsUsbPlace, AcceptsBusAndPortChainsOnly) {
  for (const char* good : {"1-2", "1-2.3", "3-1.4.2.1", "12-10.255"}) {
    EXPECT_TRUE(IsUsbPlace(good)) << good;
  }
  // "1-2:1.0" carries an interface suffix, and "1-2/../x" would climb to another folder if used in
  // a file name. Four digits are too many on either side of the dash, while "12-10.255" above
  // passes.
  for (const char* bad : {"", "usb1", "1-2:1.0", "1-", "-2", "1-2.", "1-.2", "1-2..3", "1--2",
                          "1-2-3", "1-1000", "1234-1", "1-2/../x", "1-2\n", " 1-2"}) {
    EXPECT_FALSE(IsUsbPlace(bad)) << bad;
  }
}

TEST(EntryFromRecord, TakesIdsFromHidIdAndStringsFromTheUsbDevice) {
  HidrawRecord record;
  record.devnode = "/dev/hidraw3";
  record.hidId = "0003:00002F7A:00002F7A";
  record.manufacturer = "Qarvelt";
  record.product = "KV874C DFU";
  record.serial = "QV-00417";
  record.deviceRelease = "0200";
  record.usbName = "1-2.3";

  const HidrawEntry entry = EntryFromRecord(record);
  EXPECT_EQ(entry.place, "1-2.3");
  EXPECT_EQ(entry.path, "/dev/hidraw3");
  ASSERT_TRUE(entry.attributes);
  EXPECT_EQ(entry.attributes->vendorId, 0x2F7A);
  EXPECT_EQ(entry.attributes->productId, 0x2F7A);
  EXPECT_EQ(entry.attributes->versionNumber, 0x0200);
  EXPECT_EQ(entry.manufacturer, u"Qarvelt");
  EXPECT_EQ(entry.product, u"KV874C DFU");
  EXPECT_EQ(entry.serial, u"QV-00417");
}

TEST(EntryFromRecord, MissingPartsStayUnknown) {
  HidrawRecord noUsbParent;  // a HID device on another bus: ids, but no strings
  noUsbParent.devnode = "/dev/hidraw0";
  noUsbParent.hidId = "0005:0000046D:0000B01A";
  const HidrawEntry bluetooth = EntryFromRecord(noUsbParent);
  EXPECT_TRUE(bluetooth.attributes);
  EXPECT_FALSE(bluetooth.manufacturer);
  EXPECT_FALSE(bluetooth.product);
  EXPECT_FALSE(bluetooth.serial);
  EXPECT_EQ(bluetooth.place, "");

  HidrawRecord badId;
  badId.hidId = "garbage";
  badId.manufacturer = "";  // present but empty is an empty string, not an unreadable one
  badId.deviceRelease = "zz";
  const HidrawEntry odd = EntryFromRecord(badId);
  EXPECT_FALSE(odd.attributes);
  EXPECT_EQ(odd.manufacturer, u"");

  // Whatever length the device claims, its strings are bounded as the system's own layer
  // bounds them.
  HidrawRecord longName;
  longName.product = std::string(200, 'x');
  longName.serial = std::string(300, '9');
  const HidrawEntry bounded = EntryFromRecord(longName);
  EXPECT_EQ(bounded.product->size(), kHidStringMaxUnits);
  EXPECT_EQ(bounded.serial->size(), kHidStringMaxUnits);
}

// A bad sequence gives one U+FFFD per byte, not one for the whole: the two bytes E2 82 become two.
// The literals around "B" are split because a hex escape takes every hex digit that follows, so
// "\x80B" would be read as a single escape.
TEST(Utf8ToUtf16, DecodesWellFormedTextAndReplacesEachBadByte) {
  const struct {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {
      {"KV523LX-III-C DFU", u"KV523LX-III-C DFU"},
      {"\xC3\x84rger \xE2\x82\xAC", u"\u00C4rger \u20AC"},
      {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
      {"A\x80"
       "B",
       u"A\xFFFD"
       "B"},
      {"\xFF", u"\xFFFD"},
      {"\xE2\x82", u"\xFFFD\xFFFD"},                      // cut short
      {"\xC0\xAF", u"\xFFFD\xFFFD"},                      // overlong '/'
      {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
  }
}

TEST(TruncateUtf16, NeverSplitsASurrogatePair) {
  // 129 letters and a pair make 131 units. A plain cut at 130 would keep the high half D83D alone,
  // so the whole pair goes and 129 remain.
  std::u16string text(129, u'a');
  text += u"\xD83D\xDE00";
  TruncateUtf16(text, 130);
  EXPECT_EQ(text, std::u16string(129, u'a'));

  // Without a pair at the cut, the full limit is used.
  std::u16string plain(131, u'a');
  TruncateUtf16(plain, 130);
  EXPECT_EQ(plain.size(), 130u);
}

}  // namespace
}  // namespace brelmox
