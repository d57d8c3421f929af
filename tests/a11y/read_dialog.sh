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
source "$here/session.sh"
command -v xdotool >/dev/null || skip "no xdotool"
start_display

# The dialog is ended by a signal, so its sample folder is made where this script cleans up.
TMPDIR="$work" dbus-run-session -- "$python" "$here/read_dialog.py" "$program" "$image"
