# SPDX-License-Identifier: MIT
# A device with the updater's vendor id but another product id is ignored, even when it
# enumerates first: `list` does not show it, and the update goes to the right device only.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
gadget_create other "KV874C DFU" 0x2f7b QARVELT || exit 1
gadget_plug other dummy_udc.0 /dev/hidg0 /dev/hidraw0 || exit 1
gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev dummy_udc.1 /dev/hidg1 /dev/hidraw1 || exit 1

brelmox list >/tmp/list.out 2>&1
cat /tmp/list.out
grep -q /dev/hidraw1 /tmp/list.out || { echo "the device is not listed"; exit 1; }
if grep -q /dev/hidraw0 /tmp/list.out; then echo "the other product is listed"; exit 1; fi

make_image KV874C 2048 /tmp/image.dfu || exit 1
start_device /dev/hidg1 /tmp/image.dfu --reset --mode W || exit 1
run_updater 120 update --yes /tmp/image.dfu
device_verdict /tmp/image.dfu || exit 1
[ "$UPDATE_RC" = 0 ] || { echo "the update failed"; exit 1; }

# Whatever the host had written to the other device would still wait in its gadget's queue.
brelmox-vm-device --node /dev/hidg0 --expect /tmp/image.dfu.payload --start-ms 500 >/tmp/other.out
cat /tmp/other.out
grep -q '^DEVICE: no packet for' /tmp/other.out || { echo "the other product received packets"; exit 1; }
