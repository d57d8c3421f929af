# SPDX-License-Identifier: MIT
# The Windows dialog under Wine on a virtual X display, against the kernel's HID gadget, driven
# as a keyboard user drives it (brelmox-vm-keyboard.exe types the keys and reads the controls):
# Space on Browse, the image's name typed into the open-file dialog, Return, Tab to Start,
# Space. The flash unit receives 30 pages byte for byte. Then, in the same window, an update
# whose device stops reading ends in "Time out." and the dialog still takes keys: Browse is
# enabled, Tab moves the focus, and Escape ends the program with exit code 0.
#   windows_dialog <prefix prepared on the host> <brelmox-updater.exe> <brelmox-vm-keyboard.exe>
. "$BRELMOX_GUEST/gadget.sh"
. "$BRELMOX_GUEST/update.sh"
. "$BRELMOX_GUEST/wine.sh"
# The programs run from the guest's memory, not over 9p (see wine.sh).
updater=/tmp/brelmox-updater.exe
keyboard=/tmp/brelmox-vm-keyboard.exe
cp "$2" "$updater" && cp "$3" "$keyboard" || exit 1

# keys <step>...: the keyboard user's steps at the dialog, each bounded by the program itself.
# Its output goes through a file: on the guest's terminal Wine's console would draw it.
keys() {
  timeout 1200 wine "$keyboard" dialog "$@" </dev/null >/tmp/keys.out 2>&1
  keys_rc=$?
  cat /tmp/keys.out
  [ "$keys_rc" = 0 ] && return 0
  echo "the keyboard user's steps failed ($keys_rc); the dialog printed:"
  cat /tmp/dialog.out
  return 1
}

gadget_create flash "KV874C DFU" 0x2f7a "" || exit 1
gadget_plug flash dummy_udc.0 /dev/hidg0 /dev/hidraw0 || exit 1

step "starting the X server"
Xvfb :1 -screen 0 1024x768x24 -nolisten tcp >/tmp/xvfb.log 2>&1 &
i=0
until [ -S /tmp/.X11-unix/X1 ]; do
  i=$((i + 1))
  [ $i -lt 600 ] || { cat /tmp/xvfb.log; echo "the X server did not start"; exit 1; }
  sleep 0.1
done

step "starting Wine"
wine_start "$1" || exit 1
export DISPLAY=:1
# What the dialog loads, read before it runs, as for the command-line program.
wine_first_run /tmp/census.log /tmp/version.out "$updater" --version
rc=$?
grep -v ':trace:loaddll:' /tmp/census.log
[ "$rc" = 0 ] || { echo "the dialog program did not start ($rc)"; exit 1; }
wine_warm /tmp/census.log /tmp/brelmox/brelmox-vm-device

step "the dialog, the image chosen with the keyboard"
make_image KV874C 30684 /tmp/image.dfu || exit 1
timeout 1200 wine "$updater" >/tmp/dialog.out 2>&1 &
dialog_pid=$!
keys tab-to 1001 key space open type 'Z:\tmp\image.dfu' key return \
  dialog text 1014 'Z:\tmp\image.dfu' enabled 1002 || exit 1
# What opening the file dialog and loading the image mapped, read before the update starts.
wine_warm /dev/null

step "update of 30 pages, started with the keyboard"
start_device /dev/hidg0 /tmp/image.dfu --start-ms 600000 --reset --mode W || exit 1
keys tab-to 1002 key space text 1008 'Updated successfully.' || exit 1
device_verdict /tmp/image.dfu || exit 1

step "a device that stops answering"
start_device /dev/hidg0 /tmp/image.dfu --start-ms 600000 --stop-after 25 || exit 1
keys enabled 1002 tab-to 1002 key space text 1008 'Time out.' || exit 1
wait "$DEVICE_PID"
cat /tmp/image.dfu.device

step "the dialog still takes keys; Escape ends it"
# From Start to Browse and back: each Tab has to move the focus.
keys enabled 1001 enabled 1002 tab-to 1001 tab-to 1002 key escape closed || exit 1
wait "$dialog_pid"
rc=$?
cat /tmp/dialog.out
echo "dialog exit code: $rc"
[ "$rc" = 0 ] || { echo "expected exit code 0 after Escape"; exit 1; }
step "done"
