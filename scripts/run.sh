#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program and starts it: the desktop dialog where a display exists, otherwise a
# whole update on the simulated device with the command-line tool.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)"
if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" && -x build/release/ui/qt/brelmox-updater ]]; then
  exec build/release/ui/qt/brelmox-updater "$@"
fi
echo "No display: the command-line tool updates a simulated KV874C flash unit with the sample" \
  "image (no real device is touched)."
exec build/release/cli/brelmox update --simulate --yes build/release/res/sample-kv874c.dfu
