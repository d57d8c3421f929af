#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the test guest on a case for the Windows build: the guest runs chrooted into the host's
# root, where Wine is installed, and overlays a Wine prefix prepared here once per build tree.
#
#   run_windows_case.sh <out-dir> <brelmox.exe> <case> <program>...
#
# The case gets the prefix and the .exe as its arguments. Exits 77 (skipped) when the Windows
# build, Wine or what the guest needs is missing.
set -uo pipefail

out=$1
exe=$2
case_name=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIPPED: the real-kernel test '$case_name' for Windows did not run: $*"
  exit 77
}

[[ -f $exe ]] || skip "there is no Windows build at $exe (build the windows preset first)"
# The guest splits the case's arguments at colons and spaces.
[[ $out$exe != *[:\ ]* ]] || skip "the paths $out and $exe must not hold ':' or ' '"
bash "$here/make_wineprefix.sh" "$out/wineprefix"
rc=$?
((rc == 77)) && skip "Wine is not installed"
((rc == 0)) || { echo "preparing the Wine prefix failed ($rc)"; exit 1; }

BRELMOX_VM_HOSTROOT=1 exec bash "$here/run_case.sh" "$out" "$case_name:$out/wineprefix:$exe" "$@"
