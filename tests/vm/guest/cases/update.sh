# SPDX-License-Identifier: MIT
# A whole update through the kernel's USB HID stack.
#   update <flash|trigger> <model name> <payload bytes>
# The flash unit ("KV874C DFU") gets the reset packet at the end; the trigger in agency mode
# ("USE CUSTOM HID") does not, and its KV731 images go out with the byte-wise CRC ('V' for
# KV731C, 'U' for KV731N).
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
kind=$1
model=$2
bytes=$3

if [ "$kind" = flash ]; then
  gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
  device_opts="--reset --mode W"
else
  gadget_create dev "USE CUSTOM HID" 0x2f7a "WIRELESS LINK" || exit 1
  case $model in
  KV731C) device_opts="--no-reset --mode V" ;;
  *) device_opts="--no-reset --mode U" ;;
  esac
fi
gadget_plug dev || exit 1

make_image "$model" "$bytes" /tmp/image.dfu || exit 1
# shellcheck disable=SC2086 # the options are split on purpose
start_device /dev/hidg0 /tmp/image.dfu $device_opts || exit 1
run_updater 120 update --yes /tmp/image.dfu
device_verdict /tmp/image.dfu || exit 1
[ "$UPDATE_RC" = 0 ] || { echo "the updater did not report success"; exit 1; }
grep -q 'Updated successfully.' /tmp/update.out || { echo "no 'Updated successfully.'"; exit 1; }
