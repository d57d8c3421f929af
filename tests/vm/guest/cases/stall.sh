# SPDX-License-Identifier: MIT
# The device stops reading in the middle of a page but stays plugged in. The kernel then holds
# the updater's next hidraw write for about five seconds and cannot be made to give it up; while
# it holds it, every open and close of a hidraw node waits for it too. The watchdog must still
# give up after its two seconds: "Time out." has to appear while that write is still held, or
# else the updater's main thread waited for the kernel. Then a second update, device still
# plugged in, goes through whole.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev || exit 1
stalled_update || exit 1

# Whether one of the updater's threads is inside a hidraw write that the kernel holds.
pid=$(pidof brelmox)
write_held() {
  for task in /proc/$pid/task/*; do
    wchan=""
    read -r wchan <"$task/wchan" 2>/dev/null
    [ "$wchan" = usb_start_wait_urb ] && return 0
  done
  return 1
}

held_seen=no
verdict=""
i=0
while [ $i -lt 600 ] && [ -z "$verdict" ]; do
  if write_held; then held=yes; held_seen=yes; else held=no; fi
  if grep -q 'Time out.' /tmp/first.out; then
    verdict=$held
  fi
  sleep 0.1
  i=$((i + 1))
done
wait "$UPDATER_PID"
rc=$?
cat /tmp/first.out
echo "first updater exit code: $rc; a held write seen: $held_seen; still held at the time-out: $verdict"
[ "$held_seen" = yes ] || { echo "the kernel never held a write: the case proves nothing"; exit 1; }
[ "$verdict" = yes ] ||
  { echo "FAULT: the time-out came only after the kernel gave up the held write"; exit 1; }
[ "$rc" = 5 ] || { echo "expected exit code 5 (update failed)"; exit 1; }

# The gadget still queues the reports the stalled device never read; a device that restarts
# forgets them.
brelmox-vm-device --node /dev/hidg0 --expect /tmp/image.dfu.payload --start-ms 300 >/dev/null
start_device /dev/hidg0 /tmp/image.dfu --reset --mode W || exit 1
run_updater 120 update --yes /tmp/image.dfu
device_verdict /tmp/image.dfu || exit 1
[ "$UPDATE_RC" = 0 ] || { echo "the second update failed"; exit 1; }
