// SPDX-License-Identifier: MIT
#include "hid/platform/windows/usb_place.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <vector>

namespace brelmox {

namespace {

// Hub ports and root hubs are small numbers; anything longer is not a location path.
constexpr std::size_t kMaxDigits = 3;

// The number in a segment "NAME(digits)"; nothing for any other segment.
std::optional<int> NumberIn(std::string_view segment, std::string_view name) {
  if (segment.size() < name.size() + 3 || !segment.starts_with(name) ||
      segment[name.size()] != '(' || segment.back() != ')') {
    return std::nullopt;
  }
  const std::string_view digits = segment.substr(name.size() + 1, segment.size() - name.size() - 2);
  if (digits.size() > kMaxDigits ||
      !std::ranges::all_of(digits, [](unsigned char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  int number = 0;
  for (char c : digits) number = number * 10 + (c - '0');
  return number;
}

std::vector<std::string_view> Segments(std::string_view path) {
  std::vector<std::string_view> segments;
  while (true) {
    const std::size_t end = path.find('#');
    segments.push_back(path.substr(0, end));
    if (end == std::string_view::npos) return segments;
    path.remove_prefix(end + 1);
  }
}

bool IsUsbNode(std::string_view node) {
  return node.size() > 4 && std::toupper(static_cast<unsigned char>(node[0])) == 'U' &&
         std::toupper(static_cast<unsigned char>(node[1])) == 'S' &&
         std::toupper(static_cast<unsigned char>(node[2])) == 'B' && node[3] == '\\';
}

// A USB node of one interface of a composite device: its hardware part names the interface.
bool IsInterfaceOfCompositeDevice(std::string_view node) {
  std::string upper(node.substr(0, node.find('\\', 4)));
  std::ranges::transform(upper, upper.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return upper.find("&MI_") != std::string::npos;
}

// "Port_#0003.Hub_#0002": the only form of the location information that names a USB port.
bool IsPortLocation(std::string_view text) {
  constexpr std::string_view kPort = "Port_#";
  constexpr std::string_view kHub = ".Hub_#";
  const auto digits = [](std::string_view part) {
    return part.size() == 4 &&
           std::ranges::all_of(part, [](unsigned char c) { return std::isdigit(c) != 0; });
  };
  return text.size() == kPort.size() + 4 + kHub.size() + 4 && text.starts_with(kPort) &&
         digits(text.substr(kPort.size(), 4)) &&
         text.substr(kPort.size() + 4, kHub.size()) == kHub && digits(text.substr(text.size() - 4));
}

}  // namespace

std::string PlaceFromLocationPath(std::string_view path) {
  const std::vector<std::string_view> segments = Segments(path);
  const auto root = std::ranges::find_if(
      segments, [](std::string_view segment) { return NumberIn(segment, "USBROOT").has_value(); });
  if (root == segments.end()) return {};
  std::string place = std::to_string(*NumberIn(*root, "USBROOT") + 1);
  char separator = '-';
  for (auto segment = root + 1; segment != segments.end(); ++segment) {
    // The chain of ports ends where the path goes on into the device (USBMI for an interface).
    const std::optional<int> port = NumberIn(*segment, "USB");
    if (!port) break;
    place += separator + std::to_string(*port);
    separator = '.';
  }
  // A root hub alone is no place of a device.
  return separator == '.' ? place : std::string();
}

std::string UsbPlaceOfInterface(DeviceTree& tree, const std::string& interfacePath) {
  const std::string hidNode = tree.NodeOfInterface(interfacePath);
  if (hidNode.empty()) return {};
  std::string device = tree.Parent(hidNode);
  if (IsUsbNode(device) && IsInterfaceOfCompositeDevice(device)) device = tree.Parent(device);
  // A HID device on another bus (Bluetooth, a virtual one) has no USB place.
  if (!IsUsbNode(device) || IsInterfaceOfCompositeDevice(device)) return {};
  for (const std::string& path : tree.LocationPaths(device)) {
    std::string place = PlaceFromLocationPath(path);
    if (!place.empty()) return place;
  }
  std::string location = tree.LocationInformation(device);
  return IsPortLocation(location) ? location : std::string();
}

}  // namespace brelmox
