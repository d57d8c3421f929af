// SPDX-License-Identifier: MIT
#pragma once
// What udev tells about one hidraw node, and the pure conversion of that record into what the
// link asks for: the path, the vendor and product id, and the strings as UTF-16. Kept free
// of libudev so that it can be tested without a device.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "hid/platform/hid_platform.h"

namespace brelmox {

// The fields read from udev, as text, exactly as udev gives them. A field that udev does not
// have is nullopt (for example the strings of a device that is not on USB).
struct HidrawRecord {
  std::string devnode;                       // /dev/hidrawN
  std::optional<std::string> hidId;          // HID_ID of the parent "hid" device
  std::optional<std::string> manufacturer;   // "manufacturer" of the parent "usb_device"
  std::optional<std::string> product;        // "product" of the parent "usb_device"
  std::optional<std::string> serial;         // "serial" of the parent "usb_device"
  std::optional<std::string> deviceRelease;  // "bcdDevice" of the parent "usb_device"
  std::optional<std::string> usbName;        // sysfs name of the parent "usb_device" ("1-2.3")
};

struct HidrawEntry {
  std::string path;
  std::optional<HidAttributes> attributes;  // nullopt when HID_ID is missing or malformed
  std::optional<std::u16string> manufacturer;
  std::optional<std::u16string> product;
  std::optional<std::u16string> serial;
  std::string place;  // bus and port chain ("1-2.3"); empty when not on USB or malformed
};

struct HidId {
  std::uint16_t bus = 0;
  std::uint16_t vendorId = 0;
  std::uint16_t productId = 0;
};

// Parses "BBBB:VVVVVVVV:PPPPPPPP" (hex). An id that does not fit in 16 bits is refused rather
// than cut, so that a foreign id can never pass for the wanted one.
std::optional<HidId> ParseHidId(std::string_view text);

// The place on the bus in a USB device's sysfs name: "<bus>-<port>[.<port>]..." with decimal
// numbers. Anything else (a root hub's "usb1", an interface's "1-2:1.0") is not a place.
bool IsUsbPlace(std::string_view name);

HidrawEntry EntryFromRecord(const HidrawRecord& record);

}  // namespace brelmox
