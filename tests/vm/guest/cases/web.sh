# SPDX-License-Identifier: MIT
# The page in Chromium over WebHID, whose HID service reads the kernel's hidraw nodes: the page is
# served from 127.0.0.1 by busybox's httpd, and a managed policy of Chromium grants the gadgets to
# that origin, so no chooser is asked for. The steps are in tests/vm/web/guest_driver.mjs.
#   web <page folder> <folder holding puppeteer-core's node_modules> <driver>
#
# The gadgets carry no manufacturer string (WebHID gives none anyway).
. "$BRELMOX_GUEST/gadget.sh"
page=$1
modules=$2
driver=$3
origin=http://127.0.0.1:8000

gadget_create flash "KV874C DFU" 0x2f7a "" || exit 1
gadget_create trigger "USE CUSTOM HID" 0x2f7a "" || exit 1
gadget_plug flash || exit 1

# Chromium reads its managed policies from /etc/chromium/policies/managed; the host's /etc is
# read-only here, so a scratch layer in memory holds the policy.
mkdir -p /tmp/etc-chromium/upper /tmp/etc-chromium/work
mount -t overlay overlay \
  -o lowerdir=/etc/chromium,upperdir=/tmp/etc-chromium/upper,workdir=/tmp/etc-chromium/work \
  /etc/chromium || exit 1
mkdir -p /etc/chromium/policies/managed
cat >/etc/chromium/policies/managed/brelmox-test.json <<EOF
{"WebHidAllowDevicesForUrls": [{"devices": [{"vendor_id": 12154, "product_id": 12154}],
  "urls": ["$origin"]}]}
EOF
mkdir -p /dev/shm
mount -t tmpfs tmpfs /dev/shm || exit 1

# Module scripts are refused unless served as JavaScript.
busybox ip link set lo up || exit 1
printf '.js:text/javascript\n.mjs:text/javascript\n.wasm:application/wasm\n' >/tmp/httpd.conf
busybox httpd -p 127.0.0.1:8000 -h "$page" -c /tmp/httpd.conf || exit 1

# Chromium learns of arrivals and removals from the udev daemon.
/lib/systemd/systemd-udevd --daemon || exit 1
udevadm trigger --action=add
udevadm settle --timeout=30

# Chromium's own files are read into memory in one pass before it starts: each read over 9p
# lets the guest's clock jump ahead, and one pass costs less than the page faults of a start
# (a whole case took 310 s with it and 446 s without, on a loaded host).
find /usr/lib/chromium -type f -exec cat {} + >/dev/null

HOME=/tmp node "$driver" "$origin" "$modules" "$BRELMOX_GUEST"
