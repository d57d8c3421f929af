# SPDX-License-Identifier: MIT
# Shell functions shared by the update cases: make an image, run the device program on the
# gadget's end and the updater on the host's end, and judge both. Sourced after gadget.sh.
#
# Every wait is bounded, so a stuck program fails the case instead of hanging the guest.
#
# UPDATER is the command that runs the updater under test: the Linux build's by default.
UPDATER=${UPDATER:-brelmox}
# UPDATER_IMAGE is /tmp/image.dfu as the updater names it.
UPDATER_IMAGE=${UPDATER_IMAGE:-/tmp/image.dfu}

# make_image <model name> <payload bytes> <image file>: a random payload packed into an image;
# the payload stays beside it as <image file>.payload.
make_image() {
  rm -f "$3"
  head -c "$2" /dev/urandom >"$3.payload" &&
    brelmox pack --model "$1" --version V1.0 "$3.payload" "$3"
}

# start_device <hidg node> <image file> <device options>...: the device's side of the update,
# in the background. Its output goes to <image file>.device.
start_device() {
  node=$1
  image=$2
  shift 2
  brelmox-vm-device --node "$node" --expect "$image.payload" "$@" >"$image.device" 2>&1 &
  DEVICE_PID=$!
  # A counter of its own name: the callers loop over `i` (the shell has no local variables).
  start_tries=0
  until grep -qs '^DEVICE: ready' "$image.device"; do
    start_tries=$((start_tries + 1))
    [ $start_tries -lt 200 ] || { echo "the device program did not start"; return 1; }
    sleep 0.05
  done
}

# device_verdict <image file>: waits for the device program and tells whether it received the
# image byte for byte. Prints what it reported.
device_verdict() {
  wait "$DEVICE_PID"
  cat "$1.device"
  grep -q '^DEVICE-VERDICT: PASS' "$1.device"
}

# run_updater <seconds> <brelmox arguments>...: runs the updater with a hard limit; sets
# UPDATE_RC to its exit code (124 or more when it had to be killed) and keeps its output in
# /tmp/update.out.
run_updater() {
  limit=$1
  shift
  # shellcheck disable=SC2086 # UPDATER may be a command with arguments
  timeout "$limit" $UPDATER "$@" >/tmp/update.out 2>&1
  UPDATE_RC=$?
  cat /tmp/update.out
  echo "updater exit code: $UPDATE_RC"
}

# stalled_update [updater options]: with a flash unit plugged in on /dev/hidg0, makes a
# 30-page /tmp/image.dfu and starts an update whose device stops reading after 25 data packets
# (packet 6 of the second page). Returns once the device has stopped; the updater runs on in the
# background (UPDATER_PID), its JSON lines going to /tmp/first.out.
stalled_update() {
  make_image KV874C 30684 /tmp/image.dfu || return 1
  start_device /dev/hidg0 /tmp/image.dfu --stop-after 25 || return 1
  # shellcheck disable=SC2086 # UPDATER may be a command with arguments
  timeout 120 $UPDATER update --yes --json "$@" "$UPDATER_IMAGE" >/tmp/first.out 2>&1 &
  UPDATER_PID=$!
  device_verdict /tmp/image.dfu
}

# unplugged_update <gadget> [updater options]: a stalled update whose flash unit, the plugged-in
# <gadget>, is then unplugged. Fails unless the updater ends with "Time out." and exit code 5.
unplugged_update() {
  gadget=$1
  shift
  stalled_update "$@" || return 1
  sleep 0.2
  gadget_unplug "$gadget"
  wait_for_node /dev/hidraw0 absent || return 1
  wait "$UPDATER_PID"
  rc=$?
  cat /tmp/first.out
  echo "first updater exit code: $rc"
  [ "$rc" = 5 ] || { echo "expected exit code 5 (update failed)"; return 1; }
  grep -q '"status":"Time out."' /tmp/first.out || { echo "did not end with the time-out"; return 1; }
}
