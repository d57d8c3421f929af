#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a program of the Windows build under Wine: wine-run.sh PREFIX PROGRAM.exe [ARGS...].
# The Wine prefix is made on first use (once per build tree; about 15 s) and one wineserver is
# kept running for a minute past the last program, so each later program starts in a fraction
# of a second instead of several seconds.
set -euo pipefail
prefix=$1
shift
if ! command -v wine >/dev/null || ! command -v wineserver >/dev/null; then
  echo "SKIPPED: Wine is not installed (scripts/deps.sh installs it), so the Windows programs cannot run" >&2
  exit 77
fi
export WINEPREFIX=$prefix
# No Wine debug channels, and no offer to install Mono or Gecko into the new prefix.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$(dirname "$prefix")"
{
  flock 9
  # Starts the persistent server; it answers 2 when one runs for the prefix already. A new
  # server's session starts with wineboot, which makes the prefix the first time and starts
  # Wine's services. Neither the server nor the services may inherit the lock or the caller's
  # output: they outlive the program, and a reader of its output would wait for them.
  if wineserver -p60 </dev/null >/dev/null 2>&1 9>&-; then
    wineboot --init </dev/null >/dev/null 2>&1 9>&-
  fi
} 9>"$prefix.lock"
exec wine "$@"
