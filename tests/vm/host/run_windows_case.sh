#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the test guest on a case for the Windows build: the guest runs chrooted into the host's
# root, where Wine is installed, and overlays a Wine prefix prepared here once per build tree.
#
#   run_windows_case.sh <out-dir> <program.exe>[:<program.exe>...] <case> <program>...
#
# The case gets the prefix and the .exe files as its arguments. Exits 77 (skipped) when the
# Windows build, Wine or what the guest needs is missing; BRELMOX_VM_NEEDS names further host
# programs the case runs (Xvfb).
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

# The guest splits the case's arguments at colons and spaces.
[[ $out != *[:\ ]* ]] || skip "the path $out must not hold ':' or ' '"
IFS=: read -ra exes <<<"$exe"
for program in "${exes[@]}"; do
  [[ -f $program ]] || skip "there is no Windows build at $program (build the windows preset first)"
  [[ $program != *\ * ]] || skip "the path $program must not hold ' '"
done
for tool in ${BRELMOX_VM_NEEDS:-}; do
  command -v "$tool" >/dev/null || skip "$tool is not installed"
done
bash "$here/make_wineprefix.sh" "$out/wineprefix"
rc=$?
((rc == 77)) && skip "Wine is not installed"
((rc == 0)) || { echo "preparing the Wine prefix failed ($rc)"; exit 1; }

BRELMOX_VM_HOSTROOT=1 exec bash "$here/run_case.sh" "$out" "$case_name:$out/wineprefix:$exe" "$@"
