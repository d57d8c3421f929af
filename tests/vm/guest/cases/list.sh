# SPDX-License-Identifier: MIT
# `brelmox list` finds the gadget through the kernel's hidraw and USB devices, with its strings
# and model, as text and as JSON.
. /etc/brelmox/gadget.sh
gadget_create dev "KV874C DFU" 0x2f7a QARVELT || exit 1
gadget_plug dev || exit 1

brelmox list >/tmp/list.out 2>&1
rc=$?
cat /tmp/list.out
[ "$rc" = 0 ] || { echo "list failed ($rc)"; exit 1; }
for want in /dev/hidraw0 QARVELT "KV874C DFU" "KV874C flash unit"; do
  grep -q "$want" /tmp/list.out || { echo "missing from the list: $want"; exit 1; }
done

brelmox list --json >/tmp/list.json 2>&1 || { cat /tmp/list.json; exit 1; }
cat /tmp/list.json
for want in '"path":"/dev/hidraw0"' '"manufacturer":"QARVELT"' '"product":"KV874C DFU"'; do
  grep -q "$want" /tmp/list.json || { echo "missing from the JSON list: $want"; exit 1; }
done
