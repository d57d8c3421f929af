# SPDX-License-Identifier: MIT
# A whole update through the kernel's USB HID stack.
#   update <flash|trigger> <model name> <payload bytes> [latest]
# The flash unit ("KV874C DFU") gets the reset packet at the end; the trigger in agency mode
# ("USE CUSTOM HID") does not, and its KV731 images go out with the byte-wise CRC ('V' for
# KV731C, 'U' for KV731N).
. /etc/brelmox/gadget.sh
. /etc/brelmox/update.sh
kind=$1
model=$2
bytes=$3
latest=${4:-}

if [ "$kind" = flash ]; then
  gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
  device_opts="--reset --mode W"
else
  gadget_create dev "USE CUSTOM HID" 0x2f7a "WIRELESS LINK" || exit 1
  case $model in
  KV731C) device_opts="--no-reset --mode V" ;;
  *) device_opts="--no-reset --mode U" ;;
  esac
fi
gadget_plug dev || exit 1

make_image "$model" "$bytes" /tmp/image.dfu || exit 1
# shellcheck disable=SC2086 # the options are split on purpose
start_device /dev/hidg0 /tmp/image.dfu $device_opts || exit 1
run_updater 120 update --yes /tmp/image.dfu
device_verdict /tmp/image.dfu || exit 1
[ "$UPDATE_RC" = 0 ] || { echo "the updater did not report success"; exit 1; }
grep -q 'Updated successfully.' /tmp/update.out || { echo "no 'Updated successfully.'"; exit 1; }

[ "$latest" = latest ] || exit 0
# The same image from a signed list of firmware that busybox's httpd serves on 127.0.0.1:
# `update --latest` downloads it, proves it and writes it; then, with the server gone, the
# copies kept in the cache do.
mkdir -p /tmp/site/kv874c && cp /tmp/image.dfu /tmp/site/kv874c/V1.0.dfu || exit 1
brelmox catalog make /tmp/site --key /etc/brelmox/catalog-key.pem || exit 1
busybox ip link set lo up || exit 1
busybox httpd -f -p 127.0.0.1:8000 -h /tmp/site &
HTTPD_PID=$!
export XDG_CACHE_HOME=/tmp/cache
for round in online offline; do
  # shellcheck disable=SC2086 # the options are split on purpose
  start_device /dev/hidg0 /tmp/image.dfu $device_opts || exit 1
  run_updater 120 update --latest --yes --timeout 2 --catalog http://127.0.0.1:8000/catalog.json \
    --trust-key /etc/brelmox/catalog-key.pub.pem
  device_verdict /tmp/image.dfu || exit 1
  [ "$UPDATE_RC" = 0 ] || { echo "$round: the updater did not report success"; exit 1; }
  grep -q 'Updated successfully.' /tmp/update.out || { echo "$round: no 'Updated successfully.'"; exit 1; }
  if [ $round = online ]; then
    grep -q 'V1.0, released .*, downloaded and proven' /tmp/update.out ||
      { echo "online: the image was not downloaded"; exit 1; }
    kill "$HTTPD_PID"
    wait "$HTTPD_PID"
  else
    grep -q 'kept on this computer, fetched less than a minute ago' /tmp/update.out ||
      { echo "offline: the kept list and its age are not named"; exit 1; }
  fi
done
