// SPDX-License-Identifier: MIT
// A device's place on the bus on Windows: the location path read as a place, and the walk from
// a HID interface to its USB device over recorded device trees (a plain device, an interface of
// a composite device, a hub chain, missing properties, and Wine's tree without parents).

#include <gtest/gtest.h>

#include <map>

#include "hid/platform/windows/usb_place.h"
#include "hid/platform/windows/windows_hid.h"

namespace brelmox {
namespace {

// Checks how a device's place on the bus is found, first as plain text parsing, then as a walk
// over recorded device trees, and last on the running system. A walk starts at an interface path,
// which the tree maps to a HID node, and climbs through parents to the USB device whose properties
// name the port. Location paths are preferred, location information is the fallback, and an empty
// string means no place. In the result the root hub number is one higher than in the path:
// USBROOT(0) with USB(2) and USB(3) reads as 1-2.3.
TEST(UsbPlace, ReadsTheRootHubAndThePortChainOfALocationPath) {
  const struct {
    const char* path;
    const char* place;
  } cases[] = {
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)", "1-2.3"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(4)", "1-4"},
      {"PCIROOT(0)#PCI(1C00)#PCI(0000)#USBROOT(1)#USB(1)#USB(4)#USB(2)", "2-1.4.2"},
      {"PCIROOT(0)#PCI(1400)#USBROOT(12)#USB(10)", "13-10"},
      // The chain ends where the path goes on into the device.
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USBMI(0)", "1-2"},
      // No USB port named: the ACPI form, a root hub alone, broken numbers.
      {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS03)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)", ""},
      {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USBMI(1)", ""},
      {"PCIROOT(0)#USBROOT(x)#USB(2)", ""},
      {"PCIROOT(0)#USBROOT()#USB(2)", ""},
      {"PCIROOT(0)#USBROOT(99999999999999999999)#USB(2)", ""},
      {"PCIROOT(0)#USBROOT(0#USB(2)", ""},
      {"usbroot(0)#usb(2)", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(PlaceFromLocationPath(c.path), c.place) << c.path;
}

// Device nodes as the system reported them.
struct RecordedNode {
  std::string parent = {};
  std::vector<std::string> locationPaths = {};
  std::string locationInformation = {};
};

// Answers the walk from two maps instead of the system. An unknown interface or node gives empty
// values, never an error, so a tree needs to list only the nodes a case is about.
class RecordedTree final : public DeviceTree {
 public:
  RecordedTree(std::map<std::string, std::string> interfaces,
               std::map<std::string, RecordedNode> nodes)
      : interfaces_(std::move(interfaces)), nodes_(std::move(nodes)) {}

  std::string NodeOfInterface(const std::string& interfacePath) override {
    const auto found = interfaces_.find(interfacePath);
    return found == interfaces_.end() ? std::string() : found->second;
  }
  std::string Parent(const std::string& node) override { return Node(node).parent; }
  std::vector<std::string> LocationPaths(const std::string& node) override {
    return Node(node).locationPaths;
  }
  std::string LocationInformation(const std::string& node) override {
    return Node(node).locationInformation;
  }

 private:
  // Returns a copy, so an unknown node can be answered with a default record without adding it to
  // the map.
  RecordedNode Node(const std::string& node) {
    const auto found = nodes_.find(node);
    return found == nodes_.end() ? RecordedNode{} : found->second;
  }
  std::map<std::string, std::string> interfaces_;
  std::map<std::string, RecordedNode> nodes_;
};

constexpr char kInterface[] =
    "\\\\?\\hid#vid_2f7a&pid_2f7a#7&2a7b1c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030}";
// The node is not derived from the interface path here; TreeOf ties the two strings together
// through the interface map.
constexpr char kHidNode[] = "HID\\VID_2F7A&PID_2F7A\\7&2A7B1C&0&0000";
constexpr char kUsbDevice[] = "USB\\VID_2F7A&PID_2F7A\\5&1C0E8C3F&0&3";

// A tree with the HID node under `device`, and the nodes given.
RecordedTree TreeOf(const std::string& device, std::map<std::string, RecordedNode> nodes) {
  // The HID node gets a parent and no location of its own, so a place can come only from further
  // up. emplace would leave an entry already given for this node as it is.
  nodes.emplace(kHidNode, RecordedNode{.parent = device});
  return RecordedTree({{kInterface, kHidNode}}, std::move(nodes));
}

TEST(UsbPlace, WalksFromTheInterfaceToTheUsbDeviceOnThePort) {
  const std::string acpi = "ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS03)";
  {
    SCOPED_TRACE("a device of one interface, the ACPI form first");
    // The ACPI path names no USB port and must be passed over for the second one, where USBROOT(0)
    // and USB(3) give 1-3. The location information would give a different text, so the result
    // also shows which source wins.
    RecordedTree tree =
        TreeOf(kUsbDevice, {{kUsbDevice,
                             {.parent = "USB\\ROOT_HUB30\\4&2B2B6A5&0&0",
                              .locationPaths = {acpi, "PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)"},
                              .locationInformation = "Port_#0003.Hub_#0001"}}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "1-3");
  }
  {
    SCOPED_TRACE("an interface of a composite device: one more parent");
    const std::string function = "USB\\VID_2F7A&PID_2F7A&MI_00\\6&3A1F&0&0000";
    const std::string composite = "USB\\VID_2F7A&PID_2F7A\\0123456789";
    // The function node carries port 7 on purpose: taking its path would give 1-7, while the
    // composite parent gives the expected 1-2.3.
    RecordedTree tree =
        TreeOf(function,
               {{function,
                 {.parent = composite,
                  .locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(7)#USBMI(0)"}}},
                {composite, {.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(2)#USB(3)"}}}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "1-2.3");
  }
  {
    SCOPED_TRACE("behind a chain of hubs on the second root hub");
    RecordedTree tree = TreeOf(
        kUsbDevice,
        {{kUsbDevice,
          {.locationPaths = {"PCIROOT(0)#PCI(1C00)#PCI(0000)#USBROOT(1)#USB(1)#USB(4)#USB(2)"}}}});
    // USBROOT(1) becomes 2, and the ports 1, 4 and 2 follow in order from the root hub outwards.
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "2-1.4.2");
  }
}

TEST(UsbPlace, FallsBackToTheLocationInformationThenToNothing) {
  // The fallback text is passed on unchanged, but only in the form with four-digit numbers:
  // Port_#0003.Hub_#0002 is kept, while Port_#3.Hub_#0002 and free text give nothing.
  const struct {
    const char* what;
    std::vector<std::string> locationPaths;
    const char* locationInformation;
    const char* place;
  } cases[] = {
      {"no location paths", {}, "Port_#0003.Hub_#0002", "Port_#0003.Hub_#0002"},
      {"only the ACPI form",
       {"ACPI(_SB_)#ACPI(PCI0)#ACPI(XHC_)#ACPI(RHUB)#ACPI(HS03)"},
       "Port_#0004.Hub_#0001",
       "Port_#0004.Hub_#0001"},
      {"neither", {}, "", ""},
      {"information that names no port", {}, "USB Composite Device", ""},
      {"a port number cut short", {}, "Port_#3.Hub_#0002", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RecordedTree tree = TreeOf(
        kUsbDevice,
        {{kUsbDevice,
          {.locationPaths = c.locationPaths, .locationInformation = c.locationInformation}}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), c.place);
  }
}

TEST(UsbPlace, IsEmptyWhereTheWalkStops) {
  // This node has both properties, so wherever it is used below an empty result comes from the
  // walk stopping and not from missing data.
  const RecordedNode located{.locationPaths = {"PCIROOT(0)#PCI(1400)#USBROOT(0)#USB(3)"},
                             .locationInformation = "Port_#0003.Hub_#0001"};
  {
    SCOPED_TRACE("an interface the system does not know");
    RecordedTree tree = TreeOf(kUsbDevice, {{kUsbDevice, located}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, "\\\\?\\hid#gone"), "");
  }
  {
    // Wine 8: CM_Get_Parent answers that there is no such node.
    SCOPED_TRACE("no parent");
    RecordedTree tree = TreeOf("", {});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "");
  }
  {
    SCOPED_TRACE("a HID device on another bus");
    const std::string virtualBus = "WINEBUS\\VID_845E&PID_0001\\0&0";
    // The parent has a usable location but is not a USB node, so its 1-3 must not be taken for the
    // device's place.
    RecordedTree tree = TreeOf(virtualBus, {{virtualBus, located}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "");
  }
  {
    SCOPED_TRACE("a composite device whose parent is not told");
    const std::string function = "USB\\VID_2F7A&PID_2F7A&MI_00\\6&3A1F&0&0000";
    // The function node's own path would read as 1-3, yet without its composite parent the walk
    // has not reached the device on the port, so the answer stays empty.
    RecordedTree tree = TreeOf(function, {{function, located}});
    EXPECT_EQ(UsbPlaceOfInterface(tree, kInterface), "");
  }
}

// Wine's own HID devices sit on its virtual bus, and Wine 8 walks no parents: no place, and
// asking does no harm.
TEST(UsbPlace, WinesOwnDevicesHaveNoPlace) {
  WindowsHid platform;
  for (const std::string& path : platform.EnumeratePresentInterfaces()) {
    EXPECT_EQ(platform.BusPlace(path), "") << path;
  }
  // This check runs even when the system lists no interfaces and the loop above does nothing.
  EXPECT_EQ(platform.BusPlace("\\\\?\\HID#no-such-device"), "");
}

}  // namespace
}  // namespace brelmox
