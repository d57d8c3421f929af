// SPDX-License-Identifier: MIT
#pragma once
// A HID device's place on the USB bus on Windows, in the form the Linux layer gives: the root
// hub's number plus one, then the chain of hub ports ("1-2.3").

#include <string>
#include <string_view>

#include "hid/platform/windows/device_tree.h"

namespace brelmox {

// The place a location path names ("PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)" gives
// "1-2.3"); empty when the path names no USB port.
std::string PlaceFromLocationPath(std::string_view path);

// The place of the USB device behind a HID interface: from the HID node up to the USB device
// that sits on the port (one more step for an interface of a composite device), then its
// location paths; when none names a port, its location information as the system gives it
// ("Port_#0003.Hub_#0002"); empty when neither is there or the walk stops on the way.
std::string UsbPlaceOfInterface(DeviceTree& tree, const std::string& interfacePath);

}  // namespace brelmox
