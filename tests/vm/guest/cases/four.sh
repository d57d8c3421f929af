# SPDX-License-Identifier: MIT
# Four flash units on four dummy controllers, updated together by `update --all`, in one guest:
#  1. all four take the image, each checked byte for byte by its own device program;
#  2. one of the four stops reading in the middle of its second page: it ends with
#     "Time out.", the other three still succeed, and the tool ends with exit code 5.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh

for i in 0 1 2 3; do
  gadget_create "dev$i" "KV874C DFU" 0x2f7a QARVELT || exit 1
  gadget_plug "dev$i" "dummy_udc.$i" "/dev/hidg$i" "/dev/hidraw$i" || exit 1
done
make_image KV874C 30684 /tmp/image.dfu || exit 1

# Each device has its own place on the bus.
brelmox list --json >/tmp/list.json 2>&1 || { cat /tmp/list.json; exit 1; }
cat /tmp/list.json
places=$(sed -n 's/.*"place":"\([^"]*\)".*/\1/p' /tmp/list.json | sort -u | wc -l)
[ "$places" = 4 ] || { echo "expected four different places, found $places"; exit 1; }

# Each device program expects the payload beside its own name, /tmp/device<i>.dfu.payload, and
# reports into /tmp/device<i>.dfu.device.
for i in 0 1 2 3; do ln -sf /tmp/image.dfu.payload "/tmp/device$i.dfu.payload"; done

# start_devices <index of a device that stops reading, or -1>: the four device programs.
start_devices() {
  for i in 0 1 2 3; do
    opts="--reset --mode W"
    [ "$i" = "$1" ] && opts="--stop-after 25"
    rm -f "/tmp/device$i.dfu.device"  # the last part's "ready" must not count
    # shellcheck disable=SC2086 # the options are split on purpose
    start_device "/dev/hidg$i" "/tmp/device$i.dfu" $opts || return 1
    eval "device_pid$i=\$DEVICE_PID"
  done
}

# devices_pass <index to skip>: every other device program received the image whole.
devices_pass() {
  ok=0
  for i in 0 1 2 3; do
    eval "DEVICE_PID=\$device_pid$i"
    echo "device $i:"
    device_verdict "/tmp/device$i.dfu" >/dev/null
    verdict=$?
    cat "/tmp/device$i.dfu.device"
    [ "$i" = "$1" ] || [ $verdict = 0 ] || ok=1
  done
  return $ok
}

echo "--- four devices together"
start_devices -1 || exit 1
run_updater 240 update --yes --all --json /tmp/image.dfu
devices_pass -1 || { echo "a device did not receive the image whole"; exit 1; }
[ "$UPDATE_RC" = 0 ] || { echo "expected exit code 0"; exit 1; }
ends=$(grep '"event":"end"' /tmp/update.out | grep -c '"status":"Updated successfully."')
[ "$ends" = 4 ] || { echo "expected four successful ends, saw $ends"; exit 1; }

echo "--- one of four stops answering"
start_devices 2 || exit 1
run_updater 240 update --yes --all --json /tmp/image.dfu
devices_pass 2 || { echo "a healthy device did not receive the image whole"; exit 1; }
[ "$UPDATE_RC" = 5 ] || { echo "expected exit code 5"; exit 1; }
ends=$(grep '"event":"end"' /tmp/update.out | grep -c '"status":"Updated successfully."')
[ "$ends" = 3 ] || { echo "expected three successful ends, saw $ends"; exit 1; }
grep '"event":"end"' /tmp/update.out | grep '"path":"/dev/hidraw2"' | grep -q '"status":"Time out."' ||
  { echo "the stopped device did not end with Time out."; exit 1; }
grep -q '"event":"summary"' /tmp/update.out || { echo "no summary event"; exit 1; }
