#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Boots the test guest on the page's case (guest/cases/web.sh): the guest runs chrooted into the
# host's root, where Chromium, Node and the page tests' puppeteer-core are installed, and serves
# the page built by the wasm preset.
#
#   run_web_case.sh <out-dir> <page folder> <page tests folder> <program>...
#
# Exits 77 (skipped) when the page, Chromium, Node, puppeteer-core or what the guest needs is
# missing.
set -uo pipefail

out=$1
page=$2
modules=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)

skip() {
  echo "SKIPPED: the real-kernel test of the page did not run: $*"
  exit 77
}

[[ -f $page/brelmox_core.wasm && -f $page/index.html ]] ||
  skip "there is no built page in $page (build the wasm preset first)"
[[ -x /usr/lib/chromium/chromium ]] || skip "Chromium is not installed"
command -v node >/dev/null || skip "Node is not installed"
[[ -d $modules/node_modules/puppeteer-core ]] ||
  skip "puppeteer-core is not installed (npm ci in $modules)"
# The guest splits the case's arguments at colons and spaces.
[[ $page$modules$here != *[:\ ]* ]] ||
  skip "the paths $page, $modules and $here must not hold ':' or ' '"

# Chromium needs more memory than the other cases; with FMA or F16C, QEMU's emulation crashed its
# GPU process.
BRELMOX_VM_HOSTROOT=1 BRELMOX_VM_MEMORY=1536 BRELMOX_VM_CPU=max,smap=off,fma=off,f16c=off \
  exec bash "$here/../host/run_case.sh" "$out" "web:$page:$modules:$here/guest_driver.mjs" "$@"
