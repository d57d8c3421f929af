# The guest itself: the gadget enumerates over the kernel's USB HID stack.
. /etc/brelmox/gadget.sh
gadget_create flash "KV874C DFU" || exit 1
gadget_plug flash || exit 1
ls -l /dev/hidraw0 /dev/hidg0
cat /sys/class/hidraw/hidraw0/device/uevent
