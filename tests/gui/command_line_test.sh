#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Usage: command_line_test.sh BRELMOX_UPDATER
# The Qt dialog's own command line answers where there is no display at all: help, version and
# a refusal (exit 2, the reason on standard error) come before Qt looks for one, and Qt's own
# options are passed over on the way.
set -uo pipefail
program=$1
failed=0

# expect CODE PATTERN ARGS...: the exit code, and a line of the output (both streams) matching
# the extended regular expression.
expect() {
  local code=$1 pattern=$2
  shift 2
  local said rc
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" 2>&1)
  rc=$?
  if [[ $rc -ne $code ]] || ! grep -qE -- "$pattern" <<<"$said"; then
    echo "FAILED: brelmox-updater $* ended with $rc (expected $code) and said:" >&2
    echo "$said" >&2
    failed=1
  fi
}

expect 2 '^brelmox-updater: unknown option "--bogus"; try --help$' --bogus
expect 2 '^brelmox-updater: unknown option "--bogus"; try --help$' -style fusion --bogus a.dfu
expect 2 '^brelmox-updater: --simulate: unknown model "flash"; choose one of ' --simulate=flash
expect 2 '^brelmox-updater: one firmware file at most, not "a.dfu" and "b.dfu"' a.dfu b.dfu
expect 0 '^Usage: brelmox-updater \[OPTIONS\] \[FILE\]$' --help a.dfu
expect 0 '^[0-9]+\.[0-9]+' -platform offscreen --version
exit $failed
