# SPDX-License-Identifier: MIT
# The system HID layer's removal and arrival notices name the hidraw node, without a udev
# daemon: the layer listens to the kernel's own events.
. /etc/brelmox/gadget.sh
gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev || exit 1

brelmox-vm-notices --count 2 --seconds 30 >/tmp/notices.out 2>&1 &
pid=$!
i=0
until grep -q '^NOTICES: listening' /tmp/notices.out; do
  i=$((i + 1))
  [ $i -lt 200 ] || { echo "the notice printer did not start"; exit 1; }
  sleep 0.05
done
gadget_unplug dev
wait_for_node /dev/hidraw0 absent || exit 1
gadget_plug dev || exit 1
wait "$pid"
rc=$?
cat /tmp/notices.out
[ "$rc" = 0 ] || exit 1
grep -q '^NOTICE: remove /dev/hidraw0$' /tmp/notices.out || { echo "no removal notice"; exit 1; }
grep -q '^NOTICE: arrival /dev/hidraw0$' /tmp/notices.out || { echo "no arrival notice"; exit 1; }
