# SPDX-License-Identifier: MIT
# The Windows build of the updater under Wine, whose HID bus reads the kernel's hidraw nodes:
# `list --json`, whole updates of a flash unit (1 and 30 pages, reset at the end) and of a
# trigger (2 pages, no reset), and a device unplugged in the middle of an update. One guest runs
# them all, as Wine's first start costs more than any of them.
#   windows <prefix prepared on the host> <brelmox.exe>
#
# Wine reports a hidraw device's manufacturer as "hidraw" and its product as the kernel's name
# for it, the USB manufacturer and product joined by a space; these gadgets carry no
# manufacturer, so that the product the updater sees is the product alone.
. "$BRELMOX_GUEST/gadget.sh"
. "$BRELMOX_GUEST/update.sh"
. "$BRELMOX_GUEST/wine.sh"
# The program runs from the guest's memory, not over 9p (see wine.sh).
exe=/tmp/brelmox.exe
cp "$2" "$exe" || exit 1
# shellcheck disable=SC2034 # read by update.sh
UPDATER="wine $exe"
# The image by its Windows path, as a Windows user gives it (Wine maps Z: to the root).
UPDATER_IMAGE='Z:\tmp\image.dfu'
# Wine notices an arrival a moment after the kernel does: the updater waits for it.
wait="--wait=60"

# update_and_check <image options>: one whole update of the plugged gadget on /dev/hidg<n>.
update_and_check() {
  node=$1
  model=$2
  bytes=$3
  shift 3
  make_image "$model" "$bytes" /tmp/image.dfu || return 1
  # The device waits for the first packet while Wine starts the updater, which can take a
  # minute of the guest's time.
  start_device "$node" /tmp/image.dfu --start-ms 600000 "$@" || return 1
  run_updater 240 update --yes "$wait" "$UPDATER_IMAGE"
  device_verdict /tmp/image.dfu || return 1
  [ "$UPDATE_RC" = 0 ] || { echo "the updater did not report success"; return 1; }
  grep -q 'Updated successfully.' /tmp/update.out || { echo "no 'Updated successfully.'"; return 1; }
}

gadget_create flash "KV874C DFU" 0x2f7a "" || exit 1
gadget_create trigger "USE CUSTOM HID" 0x2f7a "" || exit 1
gadget_plug flash dummy_udc.0 /dev/hidg0 /dev/hidraw0 || exit 1
step "starting Wine"
wine_start "$1" || exit 1

step "list --json"
wine_first_run /tmp/census.log /tmp/list.json "$exe" list --json
rc=$?
cat /tmp/list.json
grep -v ':trace:loaddll:' /tmp/census.log
wine_warm /tmp/census.log /tmp/brelmox/brelmox-vm-device
[ "$rc" = 0 ] || { echo "list failed ($rc)"; exit 1; }
for want in 'vid_2f7a&pid_2f7a' '"product":"KV874C DFU"' '"model":"KV874C flash unit"'; do
  grep -qi "$want" /tmp/list.json || { echo "missing from the JSON list: $want"; exit 1; }
done
# Wine's own HID devices (a mouse, a keyboard, the guest's input events) are not listed.
[ "$(grep -c '"path"' /tmp/list.json)" = 1 ] || { echo "not exactly one device listed"; exit 1; }

step "flash unit, 1 page"
update_and_check /dev/hidg0 KV874C 1000 --reset --mode W || exit 1
step "flash unit, 30 pages"
update_and_check /dev/hidg0 KV874C 30684 --reset --mode W || exit 1

gadget_unplug flash
wait_for_node /dev/hidraw0 absent || exit 1
gadget_plug trigger dummy_udc.0 /dev/hidg1 /dev/hidraw0 || exit 1
step "trigger, 2 pages"
update_and_check /dev/hidg1 KV731C 2048 --no-reset --mode V || exit 1

gadget_unplug trigger
wait_for_node /dev/hidraw0 absent || exit 1
gadget_plug flash dummy_udc.0 /dev/hidg0 /dev/hidraw0 || exit 1
step "flash unit unplugged in the middle of an update"
unplugged_update flash "$wait" || exit 1
# Whether the updater learnt of the removal from Wine's device notices, not only from the
# failing read: Windows sends them, the test does not demand them of Wine.
if grep -q '"event":"disconnect"' /tmp/first.out; then shown=yes; else shown=no; fi
echo "disconnect shown: $shown"
step "done"
