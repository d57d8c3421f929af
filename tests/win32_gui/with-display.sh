#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on the display of the session, or when there is none on a virtual X display
# of 24-bit colour (the pictures are compared pixel by pixel).
set -euo pipefail
if [[ -n ${DISPLAY:-} ]]; then
  exec "$@"
fi
if ! command -v xvfb-run >/dev/null; then
  echo "SKIPPED: no display and no xvfb-run (scripts/deps.sh installs it)" >&2
  exit 77
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
