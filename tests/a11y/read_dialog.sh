#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs read_dialog.py against PROGRAM and IMAGE as a screen reader meets it: a private session bus (whose
# activation starts the accessibility bus launcher and registry) on a private X display.
# Reports SKIPPED (exit 77) when a package it needs is missing; scripts/deps.sh installs them.
set -euo pipefail
program=$1
image=$2
here=$(dirname "$0")
python=/usr/bin/python3  # the system's Python, which has the distribution's bindings

skip() {
  echo "SKIPPED: $* (scripts/deps.sh installs it)" >&2
  exit 77
}
command -v dbus-run-session >/dev/null || skip "no dbus-run-session"
command -v xvfb-run >/dev/null || skip "no xvfb-run"
[[ -x /usr/libexec/at-spi-bus-launcher && -x /usr/libexec/at-spi2-registryd ]] ||
  skip "no AT-SPI bus launcher or registry (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi (python3-pyatspi)"

exec xvfb-run -a -s "-screen 0 1024x768x24" \
  dbus-run-session -- "$python" "$here/read_dialog.py" "$program" "$image"
