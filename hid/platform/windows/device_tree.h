// SPDX-License-Identifier: MIT
#pragma once
// The part of the system's tree of device nodes that finding a device's place on the bus reads:
// which node is behind a HID interface, each node's parent and the two location properties.
// Nodes are named by their instance ids ("USB\VID_2F7A&PID_2F7A\5&1C0E8C3F&0&3"). The walk
// (usb_place.h) reads the tree only through this interface, so it is tested with recorded values.

#include <string>
#include <vector>

namespace brelmox {

class DeviceTree {
 public:
  virtual ~DeviceTree() = default;
  // The node behind a HID interface path; empty when the interface is unknown.
  virtual std::string NodeOfInterface(const std::string& interfacePath) = 0;
  // The node's parent; empty when it has none or the system does not tell.
  virtual std::string Parent(const std::string& node) = 0;
  // The node's location paths ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", often with an
  // ACPI form beside it); empty when the property is missing.
  virtual std::vector<std::string> LocationPaths(const std::string& node) = 0;
  // The node's location information ("Port_#0003.Hub_#0002"); empty when missing.
  virtual std::string LocationInformation(const std::string& node) = 0;
};

}  // namespace brelmox
