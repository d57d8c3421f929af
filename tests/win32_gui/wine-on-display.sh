#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a dialog test of the Windows build under Wine on the current display, in a Wine prefix
# that only such tests use: wine-on-display.sh PREFIX PROGRAM.exe [ARGS...]. Wine's desktop
# lives on the display of the program that made it, so a program without a display (as most
# tests of the build are) must never make it, and the next test, on a display of its own, must
# not find the last one's: the prefix's server is ended with each test.
set -uo pipefail
prefix=$1
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/../../cmake/wine-run.sh" "$@"
rc=$?
WINEPREFIX=$prefix wineserver -k 2>/dev/null
WINEPREFIX=$prefix wineserver -w 2>/dev/null
exit "$rc"
