// SPDX-License-Identifier: MIT
#include "hid/platform/linux/linux_udev.h"

#include <libudev.h>

#include <cstring>

namespace brelmox {
namespace {

// Asks udev which hidraw devices exist and turns one of them, found by device number, into a
// HidrawRecord. The udev objects created here sit in unique_ptrs whose deleters drop the
// reference, so each early return releases them. The context is declared first and so released
// last, after the enumeration and devices made from it. RecordFromUdev only borrows its device and
// copies the texts out, so the record may outlive it.
struct EnumerateDeleter {
  void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};

// The copy is needed because udev owns the characters and frees them with the device. Null means
// the value is absent, and std::string must not be built from it.
std::optional<std::string> Text(const char* value) {
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

void UdevDeleter::operator()(udev* context) const {
  udev_unref(context);
}
void UdevDeleter::operator()(udev_device* device) const {
  udev_device_unref(device);
}

std::vector<std::string> EnumerateHidrawNodes() {
  std::vector<std::string> nodes;
  UdevContext context(udev_new());
  if (!context) return nodes;
  std::unique_ptr<udev_enumerate, EnumerateDeleter> enumerate(udev_enumerate_new(context.get()));
  if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), "hidraw") < 0 ||
      udev_enumerate_scan_devices(enumerate.get()) < 0) {
    return nodes;
  }
  udev_list_entry* entry = nullptr;
  udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
    UdevDevice device(udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
    if (!device) continue;  // gone since the scan
    if (const char* node = udev_device_get_devnode(device.get())) nodes.emplace_back(node);
  }
  return nodes;
}

std::optional<HidrawRecord> LookUpHidraw(dev_t deviceNumber) {
  UdevContext context(udev_new());
  if (!context) return std::nullopt;
  UdevDevice device(udev_device_new_from_devnum(context.get(), 'c', deviceNumber));
  if (!device) return std::nullopt;
  const char* subsystem = udev_device_get_subsystem(device.get());
  // A character device number can belong to any subsystem, such as a terminal, so the lookup alone
  // does not prove that this is hidraw.
  if (subsystem == nullptr || std::strcmp(subsystem, "hidraw") != 0) return std::nullopt;
  return RecordFromUdev(device.get());
}

HidrawRecord RecordFromUdev(udev_device* hidraw) {
  HidrawRecord record;
  if (const char* node = udev_device_get_devnode(hidraw)) record.devnode = node;
  // Parents belong to the child: they are not unreferenced here.
  if (udev_device* hid = udev_device_get_parent_with_subsystem_devtype(hidraw, "hid", nullptr)) {
    record.hidId = Text(udev_device_get_property_value(hid, "HID_ID"));
  }
  if (udev_device* usb =
          udev_device_get_parent_with_subsystem_devtype(hidraw, "usb", "usb_device")) {
    record.manufacturer = Text(udev_device_get_sysattr_value(usb, "manufacturer"));
    record.product = Text(udev_device_get_sysattr_value(usb, "product"));
    record.serial = Text(udev_device_get_sysattr_value(usb, "serial"));
    record.deviceRelease = Text(udev_device_get_sysattr_value(usb, "bcdDevice"));
    record.usbName = Text(udev_device_get_sysname(usb));
  }
  return record;
}

}  // namespace brelmox
