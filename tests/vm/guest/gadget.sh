# SPDX-License-Identifier: MIT
# Shell functions that plug and unplug a USB HID gadget on the dummy host controller, so the
# kernel's own USB HID stack sees it as a device with a vendor-defined 64-byte report each way.
# Sourced by the cases.

GADGETS=/sys/kernel/config/usb_gadget

# gadget_create <name> <product string> [product id] [manufacturer] [serial number]: an empty
# manufacturer leaves the gadget without one; without a serial number it has none.
gadget_create() {
  g=$GADGETS/$1
  mkdir -p "$g"
  echo 0x2f7a >"$g/idVendor"
  echo "${3:-0x2f7a}" >"$g/idProduct"
  echo 0x0200 >"$g/bcdUSB"
  mkdir -p "$g/strings/0x409"
  manufacturer=${4-QARVELT}
  [ -z "$manufacturer" ] || echo "$manufacturer" >"$g/strings/0x409/manufacturer"
  echo "$2" >"$g/strings/0x409/product"
  [ -z "${5-}" ] || echo "$5" >"$g/strings/0x409/serialnumber"
  mkdir -p "$g/configs/c.1/strings/0x409"
  echo "update" >"$g/configs/c.1/strings/0x409/configuration"
  mkdir -p "$g/functions/hid.usb0"
  echo 0 >"$g/functions/hid.usb0/protocol"
  echo 0 >"$g/functions/hid.usb0/subclass"
  echo 64 >"$g/functions/hid.usb0/report_length"
  # Usage page 0xff00; a 64-byte input and a 64-byte output report, no report ids.
  printf '\006\000\377\011\001\241\001\011\002\025\000\046\377\000\165\010\225\100\201\002\011\003\025\000\046\377\000\165\010\225\100\221\002\300' \
    >"$g/functions/hid.usb0/report_desc"
  ln -s "$g/functions/hid.usb0" "$g/configs/c.1/"
}

# gadget_plug <name> [controller] [gadget node] [host node]: attaches the gadget to one of the
# dummy controllers (dummy_udc.0 by default) and waits until both ends have their nodes
# (/dev/hidg0 and /dev/hidraw0 by default).
gadget_plug() {
  echo "${2:-dummy_udc.0}" >"$GADGETS/$1/UDC"
  wait_for_node "${3:-/dev/hidg0}" && wait_for_node "${4:-/dev/hidraw0}"
}

# gadget_unplug <name>: detaches the gadget; the host side sees the device go.
gadget_unplug() {
  echo "" >"$GADGETS/$1/UDC"
}

# wait_for_node <path> [present|absent]: waits up to 10 s of guest time.
# The shell has no local variables: the counter has a name of its own, so that a caller's loop
# variable is left alone.
wait_for_node() {
  node_tries=0
  while [ $node_tries -lt 200 ]; do
    if [ "${2:-present}" = present ]; then [ -e "$1" ] && return 0; else [ -e "$1" ] || return 0; fi
    sleep 0.05
    node_tries=$((node_tries + 1))
  done
  echo "timed out waiting for $1 to be ${2:-present}"
  return 1
}
