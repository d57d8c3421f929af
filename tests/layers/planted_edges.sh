#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The layering check finds what it is there to find: a copy of the core with forbidden includes
# planted in it fails, naming each, and the same copy without them passes.
set -euo pipefail
check=$1 source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -r "$source"/protocol "$source"/image "$source"/hid "$source"/session "$work"/
python3 "$check" "$work" >/dev/null || { echo "FAIL: the clean copy of the core did not pass"; exit 1; }

echo '#include "ui/control_ids.h"' >>"$work"/hid/update_link.h       # below the session, a front end
echo '#include "session/update_session.h"' >>"$work"/image/model_table.h  # upwards
mkdir -p "$work"/extra && echo '#include "hid/update_link.h"' >"$work"/extra/a.cpp  # a new folder
if output=$(python3 "$check" "$work"); then
  echo "FAIL: the planted includes passed"; exit 1
fi
for want in "hid/update_link.h:" "hid/ may not include ui/" "image/ may not include session/" \
            "extra/a.cpp: the folder extra/ has no place"; do
  grep -qF "$want" <<<"$output" || { echo "FAIL: not reported: $want"; echo "$output"; exit 1; }
done
echo "PASS: every planted include was found"
