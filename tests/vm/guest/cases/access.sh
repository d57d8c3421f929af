# SPDX-License-Identifier: MIT
# A user who may not open the hidraw node (the kernel makes it root's, mode 0600) is told so:
# `list` still shows the device, marked "no permission", and `update` refuses with exit code 4
# and the advice about the udev rule. Given the node (as the rule's seat access would), the same
# user updates the device.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
echo 'root:x:0:0:root:/tmp:/bin/sh' >/etc/passwd
echo 'user:x:1000:1000:user:/tmp:/bin/sh' >>/etc/passwd
printf 'root:x:0:\nuser:x:1000:\n' >/etc/group
as_user() { su -s /bin/sh user -c "$*"; }

gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev || exit 1
ls -l /dev/hidraw0
make_image KV874C 2048 /tmp/image.dfu || exit 1

as_user brelmox list >/tmp/list.out 2>&1
cat /tmp/list.out
for want in /dev/hidraw0 "KV874C DFU" "no permission" "udev rule"; do
  grep -q "$want" /tmp/list.out || { echo "missing from the list: $want"; exit 1; }
done

as_user timeout 60 brelmox update --yes /tmp/image.dfu >/tmp/refused.out 2>&1
rc=$?
cat /tmp/refused.out
[ "$rc" = 4 ] || { echo "expected exit code 4, got $rc"; exit 1; }
grep -q "may not open /dev/hidraw0" /tmp/refused.out || { echo "no permission advice"; exit 1; }

chown user /dev/hidraw0
start_device /dev/hidg0 /tmp/image.dfu --reset --mode W || exit 1
as_user timeout 120 brelmox update --yes /tmp/image.dfu >/tmp/update.out 2>&1
rc=$?
cat /tmp/update.out
device_verdict /tmp/image.dfu || exit 1
[ "$rc" = 0 ] || { echo "the update as the user failed ($rc)"; exit 1; }
