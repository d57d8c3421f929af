#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs read_dialog.py against PROGRAM and IMAGE as a screen reader meets the dialog: a private
# session bus (whose activation starts the accessibility bus launcher and registry) on a private
# X display. Reports SKIPPED (exit 77) when a package it needs is missing; scripts/deps.sh
# installs them.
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
command -v Xvfb >/dev/null || skip "no Xvfb"
[[ -x /usr/libexec/at-spi-bus-launcher && -x /usr/libexec/at-spi2-registryd ]] ||
  skip "no AT-SPI bus launcher or registry (at-spi2-core)"
"$python" -c 'import pyatspi' 2>/dev/null || skip "no pyatspi (python3-pyatspi)"

# The server picks a free display itself and names it once it is ready, so tests that start
# side by side never race for one.
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
until [[ -s "$work/display" ]]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    cat "$work/xvfb.log" >&2
    echo "Xvfb did not start" >&2
    exit 1
  fi
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"

# The dialog is ended by a signal, so its sample folder is made where this script cleans up.
TMPDIR="$work" dbus-run-session -- "$python" "$here/read_dialog.py" "$program" "$image"
