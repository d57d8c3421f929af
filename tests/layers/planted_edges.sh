#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layering check finds what it is there to find: a copy of the core and the dialogs with
# forbidden includes planted in it fails, naming each, and the same copy without them passes.
set -euo pipefail
check=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source"/protocol "$source"/image "$source"/hid "$source"/session "$source"/ui "$work"/
mkdir -p "$work"/docs && cp "$source"/docs/developing.md "$work"/docs/
python3 "$check" "$work" >/dev/null || { echo "FAIL: the clean copy did not pass"; exit 1; }

echo '#include "ui/control_ids.h"' >>"$work"/hid/update_link.h       # below the session, a front end
echo '#include "session/update_session.h"' >>"$work"/image/model_table.h  # upwards
mkdir -p "$work"/extra && echo '#include "hid/update_link.h"' >"$work"/extra/a.cpp  # a new folder
# One level down: a dialog that reaches into another system's HID layer, the core into a
# system's layer, and a new subfolder no row places.
echo '#include "hid/platform/windows/win32_texts.h"' >>"$work"/ui/qt/dialog_controls.h
echo '#include "hid/platform/linux/linux_hidraw.h"' >>"$work"/session/update_session.h
echo '#include "hid/platform/linux/linux_udev.h"' >>"$work"/hid/usb_hid_device.cpp
mkdir -p "$work"/ui/gtk && echo '#include "ui/control_ids.h"' >"$work"/ui/gtk/a.cpp
if output=$(python3 "$check" "$work"); then
  echo "FAIL: the planted includes passed"; exit 1
fi
for want in "hid/update_link.h:" "hid/ may not include ui/" "image/ may not include session/" \
            "extra/a.cpp: the folder extra/ has no place" \
            "ui/qt/dialog_controls.h:" "ui/qt/ may not include hid/platform/windows/" \
            "session/ may not include hid/platform/linux/" \
            "hid/usb_hid_device.cpp:" "hid/ may not include hid/platform/linux/" \
            "ui/gtk/a.cpp: the folder ui/gtk/ has no place"; do
  grep -qF "$want" <<<"$output" || { echo "FAIL: not reported: $want"; echo "$output"; exit 1; }
done
echo "PASS: every planted include was found"
