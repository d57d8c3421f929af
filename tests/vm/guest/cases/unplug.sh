# SPDX-License-Identifier: MIT
# The device goes away in the middle of a page: the updater shows "disconnect", gives up with
# "Time out." and its exit code, and does not hang. Plugged in again, the device takes a whole
# second update from an updater that was started while it was absent.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev || exit 1
unplugged_update dev || exit 1
grep -q '"event":"disconnect"' /tmp/first.out || { echo "no disconnect shown"; exit 1; }

# Second update: the updater waits for the device, which is plugged in a moment later.
timeout 120 brelmox update --yes --wait=60 /tmp/image.dfu >/tmp/update.out 2>&1 &
updater=$!
sleep 1
gadget_plug dev || exit 1
start_device /dev/hidg0 /tmp/image.dfu --reset --mode W || exit 1
wait "$updater"
rc=$?
cat /tmp/update.out
echo "second updater exit code: $rc"
device_verdict /tmp/image.dfu || exit 1
[ "$rc" = 0 ] || { echo "the second update failed"; exit 1; }
