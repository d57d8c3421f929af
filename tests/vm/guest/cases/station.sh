# SPDX-License-Identifier: MIT
# Station mode over the real kernel: `brelmox station` runs while flash units are brought up
# on the dummy controllers (configfs UDC bind), each with a serial number of its own.
#  1. Two units are updated together and stay on the bus; then two more are plugged in one
#     after the other, each once the last one's line is in the record. Each is checked byte for
#     byte by its own device program, and none is updated twice.
#  2. The first unit is then unplugged and a fifth, silent one (it stops reading in its second
#     page) is plugged into the same socket: it ends alone with "Time out.", the station's
#     exit code that of a failed update (5).
#  3. `update --device` of the fourth unit's gadget, with the other three beside it, gives the
#     per-page time that the later units' updates in the station are set against (printed, not
#     judged: a figure for the notes).
# The record has exactly one line per unit, with the unit's place and serial number; the run ends
# after five units.
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh

make_image KV874C 30684 /tmp/image.dfu || exit 1
for i in 0 1 2 3 4; do ln -sf /tmp/image.dfu.payload "/tmp/device$i.dfu.payload"; done

# wait_for_line <file> <grep pattern> <count>: waits until the file holds that many lines that
# match, or the station has ended. The bound (120 s of guest time) only turns a hang into a
# failure.
wait_for_line() {
  line_tries=0
  until [ "$(grep -cs "$2" "$1")" -ge "$3" ] 2>/dev/null; do
    kill -0 "$station" 2>/dev/null || { echo "the station ended early"; return 1; }
    line_tries=$((line_tries + 1))
    [ $line_tries -lt 2400 ] || { echo "timed out waiting for $3 lines of '$2' in $1"; return 1; }
    sleep 0.05
  done
}

step() { echo "BRELMOX-VM-STEP: $* (guest time $(cut -d' ' -f1 /proc/uptime) s)"; }

rm -f /tmp/record.jsonl
timeout 240 brelmox station --yes --json --count 5 --record /tmp/record.jsonl /tmp/image.dfu \
  >/tmp/station.out 2>/tmp/station.err &
station=$!
wait_for_line /tmp/station.out '"Waiting for units' 1 || exit 1
step "the station waits"

# plug_unit <index> <device options>...: a new gadget with the serial number QV-<index>, bound
# to dummy controller <index>, and its device program.
plug_unit() {
  gadget_create "dev$1" "KV874C DFU" 0x2f7a QARVELT "QV-$1" || return 1
  gadget_plug "dev$1" "dummy_udc.$1" "/dev/hidg$1" "/dev/hidraw$1" || return 1
  unit=$1
  shift
  start_unit "$unit" "$unit" "$@"
}

# start_unit <gadget index> <unit index> <device options>...: the device program of a unit.
start_unit() {
  rm -f "/tmp/device$2.dfu.device"
  gadget_node=/dev/hidg$1
  unit=$2
  shift 2
  # shellcheck disable=SC2086 # the options are split on purpose
  start_device "$gadget_node" "/tmp/device$unit.dfu" "$@" || return 1
  eval "device_pid$unit=\$DEVICE_PID"
}

# unit_verdict <index>: the unit's device program received the image whole.
unit_verdict() {
  eval "DEVICE_PID=\$device_pid$1"
  device_verdict "/tmp/device$1.dfu" || { echo "unit $1 did not receive the image whole"; return 1; }
}

# Two units at once; each later one appears only once the last one's line is in the record, so
# it arrives while the units before it stay on the bus, already updated.
plug_unit 0 --reset --mode W || exit 1
plug_unit 1 --reset --mode W || exit 1
wait_for_line /tmp/record.jsonl '"outcome"' 2 || { cat /tmp/station.out; exit 1; }
step "units 0 and 1 recorded"
unit_verdict 0 && unit_verdict 1 || exit 1
for i in 2 3; do
  plug_unit $i --reset --mode W || exit 1
  wait_for_line /tmp/record.jsonl '"outcome"' $((i + 1)) || { cat /tmp/station.out; exit 1; }
  step "unit $i recorded"
  unit_verdict $i || exit 1
done

# The kernel's HID function has four gadget nodes: the fifth unit is the first gadget with
# another serial number, as another unit in the same socket.
gadget_unplug dev0
wait_for_node /dev/hidraw0 absent || exit 1
echo QV-4 >"$GADGETS/dev0/strings/0x409/serialnumber"
gadget_plug dev0 || exit 1
start_unit 0 4 --stop-after 25 || exit 1
wait "$station"
rc=$?
step "the station ended"
eval "DEVICE_PID=\$device_pid4"
device_verdict /tmp/device4.dfu
cat /tmp/station.out /tmp/station.err
echo "station exit code: $rc"
cat /tmp/record.jsonl

[ "$rc" = 5 ] || { echo "expected exit code 5 (one update failed)"; exit 1; }
lines=$(wc -l </tmp/record.jsonl)
[ "$lines" = 5 ] || { echo "expected five lines in the record, found $lines"; exit 1; }
# field <name>: the text of a string field of each record line on standard input.
field() { sed -n "s/.*\"$1\":\"\([^\"]*\)\".*/\1/p"; }
for i in 0 1 2 3 4; do
  line=$(sed -n "$((i + 1))p" /tmp/record.jsonl)
  outcome="Updated successfully."
  [ $i = 4 ] && outcome="Time out."
  echo "$line" | grep -q "\"unit\":$((i + 1)),\"" ||
    { echo "line $((i + 1)) is not unit $((i + 1))"; exit 1; }
  [ "$(echo "$line" | field outcome)" = "$outcome" ] ||
    { echo "unit $((i + 1)): expected \"$outcome\""; exit 1; }
  [ "$(echo "$line" | field serial)" = "QV-$i" ] ||
    { echo "unit $((i + 1)): expected the serial number QV-$i"; exit 1; }
done
# Four places for the four units that were on the bus together; the fifth took the first's.
places=$(field place </tmp/record.jsonl | sort -u | wc -l)
[ "$places" = 4 ] || { echo "expected four different places, found $places"; exit 1; }
first_place=$(sed -n 1p /tmp/record.jsonl | field place)
[ "$(sed -n 5p /tmp/record.jsonl | field place)" = "$first_place" ] ||
  { echo "the fifth unit is not in the first one's socket"; exit 1; }
grep -q '"event":"summary"' /tmp/station.out || { echo "no summary event"; exit 1; }
echo "places: $(field place </tmp/record.jsonl | tr '\n' ' ')"

# per_page <device output>: the milliseconds per page of the device's whole update.
per_page() { sed -n 's/^DEVICE-TIME: .*(\([0-9.]*\) ms per page)$/\1/p' "$1"; }
ln -sf /tmp/image.dfu.payload /tmp/device5.dfu.payload
start_unit 3 5 --reset --mode W || exit 1
run_updater 120 update --yes --json --device /dev/hidraw3 /tmp/image.dfu
eval "DEVICE_PID=\$device_pid5"
device_verdict /tmp/device5.dfu || { echo "update --device: the image did not arrive whole"; exit 1; }
[ "$UPDATE_RC" = 0 ] || { echo "update --device: expected exit code 0"; exit 1; }
alone=$(per_page /tmp/device5.dfu.device)
for i in 2 3; do
  ms=$(per_page "/tmp/device$i.dfu.device")
  echo "BRELMOX-VM-FIGURE: unit $((i + 1)), $i finished units present: $ms ms per page;" \
    "update --device: $alone ms per page; ratio $(awk "BEGIN { printf \"%.2f\", $ms / $alone }")"
done
