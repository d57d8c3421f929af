#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Prepares the Wine prefix that the guest's Windows cases overlay, once per build tree: the
# guest then starts from a finished prefix instead of spending minutes of emulated time on it.
#
#   make_wineprefix.sh <prefix-dir>
#
# Wine starts its bus driver for Linux hidraw nodes only while its SDL bus is off, so the
# registry is seeded with that switch before the prefix's first start. Exits 77 when Wine is
# not installed.
set -euo pipefail

prefix=$1
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "SKIPPED: Wine is not installed"
  exit 77
fi
mkdir -p "$(dirname "$prefix")"
exec 9>"$prefix.lock"
flock 9
[[ -f $prefix/.prepared ]] && exit 0

rm -rf "$prefix"
mkdir -p "$prefix"
cat >"$prefix/system.reg" <<'REG'
WINE REGISTRY Version 2
;; All keys relative to \\Machine

#arch=win64

[System\\CurrentControlSet\\Services\\winebus]
"Enable SDL"=dword:00000000
REG
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# A display is of no use here: the guest has none either.
env -u DISPLAY -u WAYLAND_DISPLAY wineboot --init >/dev/null 2>&1
# The registry reaches its files only once the prefix's wineserver has ended.
wineserver -w
grep -q '"Enable SDL"=dword:00000000' "$prefix/system.reg" ||
  { echo "the prepared prefix lost the winebus setting" >&2; exit 1; }
# The Windows libraries that a start of Wine loads, for the guest to read before it starts Wine
# (see guest/wine.sh).
env -u DISPLAY -u WAYLAND_DISPLAY WINEDEBUG=+loaddll wine hostname.exe >/dev/null 2>"$prefix/.startup.log"
wineserver -w
touch "$prefix/.prepared"
